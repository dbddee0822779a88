/*
 * Writes the JSON as text, so key order and spacing are fixed here. Light and dark roles come from
 * one table and therefore match in names and order. Names go out unescaped and must need no
 * escaping.
 */
#include "m3-scheme/scheme_json.h"

#include <cstdio>

#include "framework/theme/color/color_scheme.h"

namespace parvola::tools {

namespace {

// Ten characters and the terminator fill the buffer; leading zeros stay.
std::string hex(std::uint32_t argb) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(argb));
  return text;
}

void append_roles(std::string& out, const theme::ColorScheme& scheme, const std::string& indent) {
  for (const theme::ColorRole& role : theme::color_roles) {
    out += indent;
    out += '"';
    out += role.name;
    out += "\": \"";
    out += hex(scheme.*role.member);
    out += "\",\n";
  }
}

}  // namespace

bool write_scheme_json(const std::vector<std::uint32_t>& seeds, const JsonSink& sink) {
  // The closing brace is written with the last seed, so an empty list needs its own output.
  if (seeds.empty()) return sink("{}\n");
  std::string piece = "{\n";
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    piece += "  \"" + hex(seeds[i]) + "\": {\n";
    append_roles(piece, theme::tonal_spot_scheme(seeds[i], false), "    ");
    piece += "    \"dark\": {\n";
    append_roles(piece, theme::tonal_spot_scheme(seeds[i], true), "      ");
    // Drops the final ",\n", which relies on the role table not being empty.
    piece.resize(piece.size() - 2);  // the last role has no comma
    piece += "\n    }\n  }";
    piece += i + 1 < seeds.size() ? ",\n" : "\n}\n";
    if (!sink(piece)) return false;
    piece.clear();
  }
  return true;
}

std::string scheme_json(const std::vector<std::uint32_t>& seeds) {
  std::string out;
  write_scheme_json(seeds, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

}  // namespace parvola::tools
