// Must not compile: a route table entry whose pattern has a parameter
// without a name. The build of this file is expected to fail, naming
// malformed_path_pattern.
#include "framework/routing/path_pattern.h"

namespace {
[[maybe_unused]] constexpr parvola::routing::PatternLiteral bad = "/space/:";
}
