// m3-scheme: reads a JSON array of seed colours ("0xAARRGGBB") on standard
// input and prints their Material 3 tonal-spot colour roles at standard
// contrast, light at the top level of each seed and dark under "dark".
//
//   echo '["0xFF673AB7"]' | m3-scheme
//
// Exit status: 0 done, 1 cannot read input or write output, 2 bad input.
#include <cstdio>
#include <string>

#include "m3-scheme/scheme_json.h"
#include "m3-scheme/seed_list.h"

namespace {

// Far more than any sensible list of seeds; a larger input is refused rather
// than read into memory.
constexpr std::size_t max_input_bytes = 16 * 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s < seeds.json\n  seeds.json: a JSON array of seeds such as [\"0xFF673AB7\"]\n",
                 argv[0]);
    return 2;
  }

  QByteArray input;
  char buffer[65536];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    if (input.size() + static_cast<qsizetype>(read) > static_cast<qsizetype>(max_input_bytes)) {
      std::fprintf(stderr, "m3-scheme: input is larger than %zu bytes\n", max_input_bytes);
      return 2;
    }
    input.append(buffer, static_cast<qsizetype>(read));
  }
  if (std::ferror(stdin)) {
    std::perror("m3-scheme: cannot read standard input");
    return 1;
  }

  const parvola::tools::SeedList list = parvola::tools::parse_seed_list(input);
  if (!list.ok()) {
    std::fprintf(stderr, "m3-scheme: %s\n", list.error.toUtf8().constData());
    return 2;
  }

  const bool written = parvola::tools::write_scheme_json(list.seeds, [](std::string_view piece) {
    return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  });
  if (!written || std::fflush(stdout) != 0) {
    std::perror("m3-scheme: cannot write standard output");
    return 1;
  }
  return 0;
}
