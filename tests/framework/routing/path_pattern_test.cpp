// Path patterns: the grammar, checked while compiling for literals and when
// built for text, and whole-path, case-sensitive matching.
#include "framework/routing/path_pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace parvola::routing {
namespace {

// Literal patterns are checked by the compiler; these must hold for the
// route table to build at all.
static_assert(detail::pattern_problem("/") == nullptr);
// A null result means the pattern is well formed; anything else means it is refused.
static_assert(detail::pattern_problem("/space/:uuid") == nullptr);
static_assert(detail::pattern_problem("/a/:first/b/:second_2") == nullptr);
static_assert(detail::pattern_problem("/space/:") != nullptr);
// Names must be unique within a pattern, since match results are looked up by name.
static_assert(detail::pattern_problem("/space/:id/:id") != nullptr);
static_assert(detail::pattern_problem("space") != nullptr);
static_assert(detail::pattern_problem("/space/") != nullptr);
// Being constexpr, this runs the literal's check during compilation, and the text comes back
// unchanged.
constexpr PatternLiteral checked = "/space/:uuid";
static_assert(checked.view() == "/space/:uuid");

TEST(PathPattern, MalformedPatternsAreRefusedWhenBuilt) {
  // A colon may only open a segment, so "/a/x:y" and "/a/:b:c" are refused. Escapes are refused
  // too: "/a%20b" fails on its percent sign.
  for (const char* text : {"", "space", "/space/", "//", "/a//b", "/:", "/a/:", "/a/:b-c", "/a/x:y", "/a/:b:c", "/a b",
                           "/a%20b", "/a?b", "/a#b", "/caf\xC3\xA9", "/:id/x/:id", "/a/:id/:id"}) {
    EXPECT_THROW(PathPattern{QString::fromUtf8(text)}, std::invalid_argument) << text;
  }
  try {
    PathPattern{QStringLiteral("/space/:")};
    // Without this, a constructor that threw nothing would let the test pass.
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "malformed path pattern \"/space/:\": a parameter needs a name after \":\"");
  }
}

TEST(PathPattern, WellFormedPatternsBuild) {
  // Names are compared whole, so "id" and "id_" may stand together. "/" is the one pattern that
  // may end in a slash.
  for (const char* text : {"/", "/space/:uuid", "/a/:id/b/:id2", "/a-b.c_d~e", "/:x", "/:id/:id_"}) {
    EXPECT_NO_THROW(PathPattern{QString::fromUtf8(text)}) << text;
  }
  EXPECT_EQ(PathPattern(QStringLiteral("/a/:x/b/:y")).parameter_names(), (std::vector<QString>{"x", "y"}));
}

struct MatchRow {
  const char* pattern;
  const char* path;  // normalised and fully encoded, as Location gives it
  bool matches;
};

TEST(PathPattern, MatchesWholePathsOnly) {
  // A parameter takes exactly one non-empty segment: "/:x" matches "/a" but neither "/" nor
  // "/a/b".
  const MatchRow rows[] = {
      {"/", "/", true},
      {"/", "/a", false},
      {"/a", "/a", true},
      {"/a", "/A", false},
      {"/a", "/a/b", false},
      {"/a", "/ab", false},
      {"/a/b", "/a", false},
      {"/:x", "/a", true},
      {"/:x", "/", false},
      {"/:x", "/a/b", false},
      {"/a/:x", "/a/", false},
      {"/a/:x/b", "/a/x/b", true},
      {"/a/:x/b", "/a//b", false},
      {"/a/:x/b", "/a/x/c", false},
      {"/:x", "a", false},
      {"/a", "", false},
  };
  for (const MatchRow& row : rows) {
    EXPECT_EQ(PathPattern(QString::fromUtf8(row.pattern)).match(QString::fromUtf8(row.path)).has_value(), row.matches)
        << row.pattern << " on " << row.path;
  }
}

TEST(PathPattern, ParametersAreDecodedOnce) {
  const PathPattern pattern(PatternLiteral("/a/:x/:y"));
  // "%25" becomes "%" and "%41" becomes "A", giving "%2FA"; a second decoding would give "/A". The
  // path is split before decoding, so the "%2F" in "x%2Fy" adds no third segment.
  const auto found = pattern.match(u"/a/%252F%41/x%2Fy");
  // Stops the test here on no match, because the lines below dereference the result.
  ASSERT_TRUE(found);
  EXPECT_EQ(found->at("x"), "%2FA");
  EXPECT_EQ(found->at("y"), "x/y");
}

}  // namespace
}  // namespace parvola::routing
