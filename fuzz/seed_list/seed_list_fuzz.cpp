// Any bytes as m3-scheme's standard input.
//
// Properties: the input is either a list of seeds or an error that says
// why, never both; a list written back as JSON reads as the same list.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "m3-scheme/seed_list.h"
#include "property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto list = parvola::tools::parse_seed_list(json);
  if (!list.ok()) {
    check(list.seeds.empty(), "a refused input gives no seeds");
    return 0;
  }
  QByteArray again("[");
  for (std::size_t i = 0; i < list.seeds.size(); ++i) {
    if (i > 0) again += ',';
    again += '"' + QByteArray("0x") + QByteArray::number(list.seeds[i], 16).rightJustified(8, '0').toUpper() + '"';
  }
  again += ']';
  const auto second = parvola::tools::parse_seed_list(again);
  check(second.ok() && second.seeds == list.seeds, "seeds written back read the same");
  return 0;
}
