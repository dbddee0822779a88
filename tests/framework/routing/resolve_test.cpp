// Resolving locations against a route table, without any interface: the
// normalisation, the matching rules, decoding exactly once, the routing
// error and the page keys, and hostile text that must never crash.
#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "framework/routing/resolution.h"
#include "framework/routing/route_entry.h"

namespace parvola::routing {
namespace {

class Plain final : public TypedRoute {
 public:
  ui::ComponentPtr build(ui::BuildContext&, const RouterState&) const override { return nullptr; }
};

std::shared_ptr<const Plain> make_plain(const RouterState&) { return std::make_shared<const Plain>(); }

// The application's table: home first, then the space route.
RouteList app_table() {
  return {typed_route_entry<Plain>("/", &make_plain), typed_route_entry<Plain>("/space/:uuid", &make_plain)};
}

struct Row {
  QString location;
  QString pattern;  // the matched pattern, or empty for the error page
  QString uuid;     // the decoded parameter, when the space route matched
  QString message;  // the routing error's message, when nothing matched
};

void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.location.toStdString() << '"'; }

class ResolveTest : public ::testing::TestWithParam<Row> {};

TEST_P(ResolveTest, GivesThePageOrTheError) {
  const Row& row = GetParam();
  const Resolution resolution = resolve(app_table(), row.location);
  if (row.pattern.isEmpty()) {
    ASSERT_EQ(resolution.entry(), nullptr);
    ASSERT_TRUE(resolution.error());
    EXPECT_EQ(resolution.error()->message(), row.message);
    EXPECT_EQ(resolution.error()->description(), "RouteError: " + row.message);
    EXPECT_EQ(resolution.page_key(), resolution.location().text() + "(error)");
  } else {
    ASSERT_NE(resolution.entry(), nullptr) << resolution.error()->message().toStdString();
    EXPECT_FALSE(resolution.error());
    EXPECT_EQ(resolution.entry()->pattern().text(), row.pattern);
    EXPECT_EQ(resolution.page_key(), row.pattern);
    if (row.pattern == "/space/:uuid") {
      ASSERT_EQ(resolution.path_parameters().size(), 1u);
      EXPECT_EQ(resolution.path_parameters().at("uuid"), row.uuid);
    } else {
      EXPECT_TRUE(resolution.path_parameters().empty());
    }
  }
}

const QString replacement(QChar::ReplacementCharacter);

// Rows: the home page, the space page with its decoded uuid, the error page
// with its message.
Row H(const QString& location) { return {location, "/", {}, {}}; }
Row S(const QString& location, const QString& uuid) { return {location, "/space/:uuid", uuid, {}}; }
Row E(const QString& location, const QString& message) { return {location, {}, {}, message}; }

INSTANTIATE_TEST_SUITE_P(
    Locations, ResolveTest,
    ::testing::Values(
        // The home page, however the root is written.
        H("/"), H(""), H("/?a=1"), H("/#top"), H("?a=1"), H("#top"),
        // Unmatched: the message holds the normalised location in full.
        E("/nowhere", "no routes for location: /nowhere"), E("/nowhere/", "no routes for location: /nowhere"),
        E("/nowhere?x=1", "no routes for location: /nowhere?x=1"),
        E("/nowhere/?x=1#f", "no routes for location: /nowhere?x=1#f"), E("nowhere", "no routes for location: nowhere"),
        // The space pattern needs exactly one non-empty segment, in this case.
        E("/space", "no routes for location: /space"), E("/space/", "no routes for location: /space"),
        E("/space//", "no routes for location: /space/"), E("/Space/abc", "no routes for location: /Space/abc"),
        E("/space/a/b", "no routes for location: /space/a/b"), S("/space/abc", "abc"), S("/space/abc/", "abc"),
        S("/space/abc?x=1#f", "abc"),
        S("/space/0b1c3f7e-5d4a-4c2b-9a8f-1e2d3c4b5a69", "0b1c3f7e-5d4a-4c2b-9a8f-1e2d3c4b5a69"),
        // Decoding happens once, on the matched segment.
        S("/space/a%20b", "a b"), S("/space/a b", "a b"), S("/space/a+b", "a+b"), S("/space/a%2Fb", "a/b"),
        S("/space/a%2fb", "a/b"), S("/space/%25", "%"), S("/space/%2541", "%41"), S("/space/%252F", "%2F"),
        // Broken escapes are read as the characters themselves.
        S("/space/%", "%"), S("/space/%zz", "%zz"), S("/space/a%2", "a%2"),
        // Bytes that are not UTF-8 become replacement characters.
        S("/space/%C3", replacement), S("/space/%FF%FE", replacement + replacement),
        S("/space/" + QString::fromUtf8("\xC3\x28"), replacement + "("),
        // Unicode text, written or escaped.
        S("/space/caf%C3%A9", QString::fromUtf8("caf\xC3\xA9")),
        S(QString::fromUtf8("/space/\xE7\xA9\xBA\xE9\x97\xB4"), QString::fromUtf8("\xE7\xA9\xBA\xE9\x97\xB4")),
        S("/space/%E2%80%AE", QString(QChar(0x202E))),
        // NUL and control characters are text like any other.
        S("/space/a%00b", QString("a") + QChar(0) + "b"), S("/space/a\x01", "a\x01"),
        S(QString("/space/a") + QChar(0) + "b", QString("a") + QChar(0) + "b"),
        // Dot segments are literal text, never resolved.
        S("/space/..", ".."), S("/space/.", "."), S("/space/%2E%2E", ".."),
        E("/space/../space/x", "no routes for location: /space/../space/x"),
        E("/x/../", "no routes for location: /x/.."), E("/./", "no routes for location: /."),
        // Unsafe characters are shown escaped in the error text.
        E("/nowhere\x01\n", "no routes for location: /nowhere%01%0A"),
        E(QString::fromUtf8("/\xE2\x80\xAEnowhere"), "no routes for location: /%E2%80%AEnowhere"),
        // Texts that are not URI references at all match nothing.
        E(":x", "no routes for location: %3Ax"),
        E("//host:99999/space/x", "no routes for location: %2F%2Fhost%3A99999%2Fspace%2Fx")));

TEST(Resolve, LongPathsAreMatchedWhole) {
  const QString long_uuid(64 * 1024, u'a');
  const Resolution matched = resolve(app_table(), "/space/" + long_uuid);
  ASSERT_NE(matched.entry(), nullptr);
  EXPECT_EQ(matched.path_parameters().at("uuid"), long_uuid);

  const Resolution unmatched = resolve(app_table(), "/" + long_uuid + "/x");
  ASSERT_TRUE(unmatched.error());
  EXPECT_EQ(unmatched.error()->message(), "no routes for location: /" + long_uuid + "/x");
}

TEST(Resolve, EveryCharacterGivesAPageOrTheError) {
  // A location made of each single code unit, in a segment and alone.
  for (char16_t c = 0; c < 0xFFFF; ++c) {
    for (const QString& location : {QString(QChar(c)), "/space/" + QString(QChar(c)), "/" + QString(QChar(c))}) {
      const Resolution resolution = resolve(app_table(), location);
      ASSERT_NE(resolution.entry() != nullptr, resolution.error().has_value()) << int(c);
      if (resolution.error()) {
        for (QChar shown : resolution.error()->message()) ASSERT_GE(shown.unicode(), 0x20) << int(c);
      }
    }
  }
}

TEST(Resolve, TheFirstMatchingEntryWins) {
  const RouteList routes = {typed_route_entry<Plain>("/a/:x", &make_plain),
                            typed_route_entry<Plain>("/a/b", &make_plain),
                            typed_route_entry<Plain>("/a/B", &make_plain)};
  EXPECT_EQ(resolve(routes, u"/a/b").entry(), routes[0]);
  EXPECT_EQ(resolve(routes, u"/a/b").path_parameters().at("x"), "b");

  const RouteList reversed = {routes[1], routes[2], routes[0]};
  EXPECT_EQ(resolve(reversed, u"/a/b").entry(), routes[1]);
  EXPECT_EQ(resolve(reversed, u"/a/B").entry(), routes[2]);
  EXPECT_EQ(resolve(reversed, u"/a/c").entry(), routes[0]);
  EXPECT_EQ(resolve(reversed, u"/A/b").entry(), nullptr);
  EXPECT_TRUE(resolve(RouteList{}, u"/").error());
}

TEST(Resolve, SameMatchesIgnoreQueryAndFragmentButNotParameters) {
  const RouteList routes = app_table();
  const auto same = [&](const char16_t* a, const char16_t* b) {
    return resolve(routes, a).same_matches(resolve(routes, b));
  };
  EXPECT_TRUE(same(u"/", u""));
  EXPECT_TRUE(same(u"/", u"/?a=1#top"));
  EXPECT_TRUE(same(u"/space/abc", u"/space/abc/?x=1"));
  EXPECT_TRUE(same(u"/space/abc", u"/space/%61bc"));
  EXPECT_FALSE(same(u"/space/abc", u"/space/abd"));
  EXPECT_FALSE(same(u"/space/abc", u"/"));
  EXPECT_TRUE(same(u"/nowhere", u"/nowhere/"));
  EXPECT_FALSE(same(u"/nowhere", u"/nowhere?x=1"));
  EXPECT_FALSE(same(u"/nowhere", u"/"));
}

TEST(Resolve, RouterStateCarriesTheResolution) {
  const auto state = resolve(app_table(), u"/space/a%20b/?x=1#f").state();
  EXPECT_EQ(state->location(), "/space/a%20b?x=1#f");
  EXPECT_EQ(state->path(), "/space/a%20b");
  EXPECT_EQ(state->matched_location(), "/space/a%20b");
  EXPECT_EQ(state->path_pattern(), "/space/:uuid");
  EXPECT_EQ(state->path_parameter("uuid"), "a b");
  EXPECT_EQ(state->page_key(), "/space/:uuid");
  EXPECT_FALSE(state->error());
  EXPECT_THROW((void)state->path_parameter("id"), MissingPathParameter);

  const auto error = resolve(app_table(), u"/nowhere?x=1").state();
  EXPECT_EQ(error->location(), "/nowhere?x=1");
  EXPECT_EQ(error->page_key(), "/nowhere?x=1(error)");
  ASSERT_TRUE(error->error());
  EXPECT_EQ(error->error()->description(), "RouteError: no routes for location: /nowhere?x=1");
  EXPECT_TRUE(error->path_parameters().empty());
}

}  // namespace
}  // namespace parvola::routing
