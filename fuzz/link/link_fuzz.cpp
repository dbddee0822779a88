// Any bytes as a direct link handed over by the operating system.
//
// Properties: what must be refused is refused (another scheme, too long,
// control characters, invisible characters and line separators, raw or
// escaped, an address or a port in the authority, anything that looks like
// an option); a location that comes out is a path with at most a query and
// fragment, and handing it back as a link gives the same location. The
// checks here are written apart from the door on purpose.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// Unicode 15.0's Default_Ignorable_Code_Point (DerivedCoreProperties.txt),
// line by line, and the line and paragraph separators.
bool is_invisible(char32_t c) {
  constexpr char32_t ranges[][2] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
      {0x180B, 0x180D},   {0x180E, 0x180E},   {0x180F, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x2064},   {0x2065, 0x2065},   {0x2066, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0000}, {0xE0001, 0xE0001}, {0xE0002, 0xE001F}, {0xE0020, 0xE007F}, {0xE0080, 0xE00FF},
      {0xE0100, 0xE01EF}, {0xE01F0, 0xE0FFF}, {0x2028, 0x2029},
  };
  for (const auto& range : ranges) {
    if (c >= range[0] && c <= range[1]) return true;
  }
  return false;
}

// Whether `utf8` holds an invisible character; bytes that are not UTF-8
// are skipped (the door refuses them on its own).
bool has_invisible_character(QByteArrayView utf8) {
  for (qsizetype i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || i + length > utf8.size()) {
      ++i;
      continue;
    }
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (is_invisible(c)) return true;
    i += length;
  }
  return false;
}

// The authority as written after "parvola://", or nothing.
std::optional<QByteArray> written_authority(QByteArrayView link) {
  const QByteArray lower = QByteArray(link.data(), link.size()).toLower();
  if (!lower.startsWith("parvola://")) return std::nullopt;
  QByteArray authority = lower.mid(10);
  for (const char end : {'/', '?', '#'}) {
    if (const qsizetype at = authority.indexOf(end); at >= 0) authority.truncate(at);
  }
  return authority;
}

// The last dot-separated label (a trailing dot aside) is a number in
// decimal or in hex ("0x..."), as URL parsers read an IPv4 address.
bool ends_in_number(QByteArray host) {
  if (host.endsWith('.')) host.chop(1);
  const QByteArray last = host.mid(host.lastIndexOf('.') + 1);
  if (last.isEmpty()) return false;
  bool decimal = true;
  for (const char c : last) decimal = decimal && c >= '0' && c <= '9';
  if (decimal) return true;
  if (!last.startsWith("0x")) return false;
  for (const char c : last.mid(2)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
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
  check(!has_invisible_character(link), "invisible characters and line separators are refused");
  check(!has_invisible_character(QByteArray::fromPercentEncoding(location->toUtf8())),
        "escaped invisible characters and line separators are refused");
  if (const std::optional<QByteArray> authority = written_authority(link)) {
    check(!authority->contains(':'), "a port, even an empty one, and an IPv6 address are refused");
    check(!ends_in_number(*authority), "an IPv4 address is refused");
  }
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
