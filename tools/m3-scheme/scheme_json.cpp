#include "m3-scheme/scheme_json.h"

#include <cstdio>

#include "framework/theme/color/color_scheme.h"

namespace parvola::tools {

namespace {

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

std::string scheme_json(const std::vector<std::uint32_t>& seeds) {
  if (seeds.empty()) return "{}\n";
  std::string out = "{\n";
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    out += "  \"" + hex(seeds[i]) + "\": {\n";
    append_roles(out, theme::tonal_spot_scheme(seeds[i], false), "    ");
    out += "    \"dark\": {\n";
    append_roles(out, theme::tonal_spot_scheme(seeds[i], true), "      ");
    out.resize(out.size() - 2);  // the last role has no comma
    out += "\n    }\n  }";
    out += i + 1 < seeds.size() ? ",\n" : "\n";
  }
  out += "}\n";
  return out;
}

}  // namespace parvola::tools
