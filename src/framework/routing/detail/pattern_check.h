#pragma once

#include <cstddef>
#include <string_view>

namespace parvola::routing::detail {

// The grammar of a path pattern, checked the same way at compile time (for
// literals) and at run time (for patterns built from text):
//
//   pattern   = "/" | ("/" segment)+
//   segment   = literal | ":" name        a parameter is a whole segment
//   literal   = (ALPHA | DIGIT | "-" | "." | "_" | "~")+
//   name      = (ALPHA | DIGIT | "_")+    names are unique in a pattern
//
// Literals are limited to the characters a fully encoded path carries
// unescaped, so that a literal compares with the encoded path directly.
// A final "/" is refused: normalised paths never end in one.

constexpr bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr bool is_literal_char(char c) { return is_name_char(c) || c == '-' || c == '.' || c == '~'; }

// What is wrong with `pattern`, or nullptr when it is well formed.
constexpr const char* pattern_problem(std::string_view pattern) {
  if (pattern.empty() || pattern.front() != '/') return "a path pattern begins with \"/\"";
  if (pattern == "/") return nullptr;
  std::size_t start = 1;
  while (start <= pattern.size()) {
    std::size_t end = pattern.find('/', start);
    if (end == std::string_view::npos) end = pattern.size();
    const std::string_view segment = pattern.substr(start, end - start);
    if (segment.empty()) return "a path pattern has no empty segment and no final \"/\"";
    if (segment.front() == ':') {
      const std::string_view name = segment.substr(1);
      if (name.empty()) return "a parameter needs a name after \":\"";
      for (char c : name) {
        if (!is_name_char(c)) return "a parameter name is made of letters, digits and \"_\" and fills its segment";
      }
      // Unique names: look for the same parameter earlier in the pattern.
      std::size_t earlier = 0;
      while ((earlier = pattern.find(segment, earlier)) < start) {
        const std::size_t after = earlier + segment.size();
        if (pattern[earlier - 1] == '/' && (after == pattern.size() || pattern[after] == '/')) {
          return "a parameter name appears twice in one pattern";
        }
        earlier = after;
      }
    } else {
      for (char c : segment) {
        if (!is_literal_char(c)) return "a literal segment is made of letters, digits, \"-\", \".\", \"_\" and \"~\"";
      }
    }
    start = end + 1;
  }
  return nullptr;
}

}  // namespace parvola::routing::detail
