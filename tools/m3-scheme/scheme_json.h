#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parvola::tools {

// Receives the output piece by piece; returns false to stop (a write failed).
using JsonSink = std::function<bool(std::string_view)>;

// The tonal-spot roles (contrast 0) of each seed as one JSON object keyed by
// "0xAARRGGBB": light roles at the top level, dark ones under "dark", laid
// out with two-space indents and a final newline, as JSON.stringify(value,
// null, 2) lays it out, so that the output compares with diff. One piece per
// seed goes to `sink`, so a long list never sits in memory whole. Returns
// false when the sink stopped.
bool write_scheme_json(const std::vector<std::uint32_t>& seeds, const JsonSink& sink);

// The same output as one string.
std::string scheme_json(const std::vector<std::uint32_t>& seeds);

}  // namespace parvola::tools
