// Any bytes as a direct link handed over by the operating system.
//
// Properties: what must be refused is refused (another scheme, too long,
// control characters, anything that looks like an option); a location that
// comes out is a path with at most a query and fragment, and handing it back
// as a link gives the same location.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "framework/host/direct_link.h"
#include "property.h"

namespace {

constexpr QStringView kScheme = u"parvola";

bool has_control_byte(QByteArrayView bytes) {
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView link(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto result = parvola::host::location_from_link(link, kScheme);
  const auto* location = std::get_if<QString>(&result);
  if (!location) {
    const auto& refusal = std::get<parvola::host::LinkRefusal>(result);
    check(!refusal.reason.isEmpty(), "a refusal says why");
    check(!refusal.reason.contains(QLatin1Char('\n')), "a refusal is one line");
    return 0;
  }
  check(link.size() <= parvola::host::kMaxLinkBytes, "an over-long link is refused");
  check(QByteArray(link.data(), link.size()).toLower().startsWith("parvola:"), "only parvola: links are taken");
  check(!has_control_byte(link), "control characters are refused");
  check(location->startsWith(QLatin1Char('/')), "a location is a path");
  check(!location->startsWith(QStringLiteral("//")), "a location has no authority");

  // Escaping can make a location longer than the link it came from (one
  // byte becomes "%XX"), so only a location that still fits is handed back.
  const QByteArray link_again = QByteArray("parvola:") + location->toUtf8();
  if (link_again.size() > parvola::host::kMaxLinkBytes) return 0;
  const auto again = parvola::host::location_from_link(link_again, kScheme);
  const auto* same = std::get_if<QString>(&again);
  check(same != nullptr && *same == *location, "a location handed back as a link gives itself");
  return 0;
}
