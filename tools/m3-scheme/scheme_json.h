#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parvola::tools {

// The tonal-spot roles (contrast 0) of each seed as one JSON object keyed by
// "0xAARRGGBB": light roles at the top level, dark ones under "dark", laid
// out with two-space indents and a final newline, as JSON.stringify(value,
// null, 2) lays it out, so that the output compares with diff.
std::string scheme_json(const std::vector<std::uint32_t>& seeds);

}  // namespace parvola::tools
