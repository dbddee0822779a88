#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace parvola::tools {

// The seeds of a JSON array of "0xAARRGGBB" strings, in order, each once.
// On bad input, `seeds` is empty and `error` says what is wrong and where.
struct SeedList {
  std::vector<std::uint32_t> seeds;
  QString error;

  bool ok() const { return error.isEmpty(); }
};

SeedList parse_seed_list(const QByteArray& json);

// "0xAARRGGBB" (either case of hex digits and of the x) to its value.
bool parse_seed(const QString& text, std::uint32_t* argb);

}  // namespace parvola::tools
