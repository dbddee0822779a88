#include "framework/host/direct_link.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>
#include <ostream>

namespace parvola::host {
namespace {

constexpr QStringView kScheme = u"parvola";

struct Row {
  const char* name;
  QByteArray link;
  const char* location;  // nullptr: refused
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class LinkTable : public ::testing::TestWithParam<Row> {};

TEST_P(LinkTable, GivesTheLocationOrARefusal) {
  const Row& row = GetParam();
  const LinkResult result = location_from_link(row.link, kScheme);
  if (row.location == nullptr) {
    ASSERT_TRUE(std::holds_alternative<LinkRefusal>(result)) << std::get<QString>(result).toStdString();
    const QString& reason = std::get<LinkRefusal>(result).reason;
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(u'\n'));
  } else {
    ASSERT_TRUE(std::holds_alternative<QString>(result)) << std::get<LinkRefusal>(result).reason.toStdString();
    EXPECT_EQ(std::get<QString>(result).toStdString(), row.location);
  }
}

const QByteArray kLong(8 * 1024 - 14, 'a');  // "parvola:/space/" plus this is 8 KiB + 1

INSTANTIATE_TEST_SUITE_P(
    Taken, LinkTable,
    ::testing::Values(Row{"authority_form", "parvola://space/3f2a", "/space/3f2a"},
                      Row{"path_form", "parvola:/space/3f2a", "/space/3f2a"},
                      Row{"empty_authority_form", "parvola:///space/3f2a", "/space/3f2a"},
                      Row{"query_and_fragment", "parvola://space/3f2a?x=1&y=%20#top", "/space/3f2a?x=1&y=%20#top"},
                      Row{"empty_query_and_fragment", "parvola:/space/a?#", "/space/a?#"},
                      Row{"uppercase_scheme", "PARVOLA://space/a", "/space/a"},
                      Row{"mixed_case_scheme", "Parvola:/space/a", "/space/a"},
                      Row{"host_is_lowercased", "parvola://Space/A", "/space/A"},
                      Row{"path_case_kept", "parvola:/Space/abc", "/Space/abc"}, Row{"missing_path", "parvola:", "/"},
                      Row{"missing_path_with_authority_marker", "parvola://", "/"},
                      Row{"missing_path_keeps_query", "parvola:?a=1", "/?a=1"},
                      Row{"authority_only", "parvola://space", "/space"},
                      Row{"trailing_slash_kept", "parvola:/space/", "/space/"},
                      Row{"other_page", "parvola:/nowhere", "/nowhere"},
                      Row{"escaped_slash_kept", "parvola:/space/a%2Fb", "/space/a%2Fb"},
                      Row{"escaped_percent_kept", "parvola:/space/a%2541", "/space/a%2541"},
                      Row{"escaped_utf8_kept", "parvola:/space/%E2%98%83", "/space/%E2%98%83"},
                      Row{"raw_utf8_is_escaped", "parvola:/space/\xE2\x98\x83", "/space/%E2%98%83"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Refused, LinkTable,
    ::testing::Values(
        Row{"empty", "", nullptr}, Row{"http", "http://example.org/space/a", nullptr},
        Row{"https", "https://example.org/", nullptr}, Row{"file", "file:///etc/passwd", nullptr},
        Row{"similar_scheme", "parvolax:/space/a", nullptr}, Row{"no_scheme", "/space/a", nullptr},
        Row{"bare_word", "space", nullptr}, Row{"over_8_KiB", "parvola:/space/" + kLong, nullptr},
        Row{"nul", QByteArray("parvola:/space/a\0b", 18), nullptr}, Row{"newline", "parvola:/space/a\nb", nullptr},
        Row{"tab", "parvola:/space/a\tb", nullptr}, Row{"escape_char", "parvola:/space/a\x1b[31m", nullptr},
        Row{"delete_char", "parvola:/space/a\x7f", nullptr}, Row{"c1_control", "parvola:/space/a\xC2\x85", nullptr},
        Row{"escaped_nul", "parvola:/space/a%00b", nullptr},
        Row{"escaped_newline_in_query", "parvola:/space/a?x=%0A", nullptr},
        Row{"invalid_utf8", "parvola:/space/\xFF", nullptr}, Row{"overlong_utf8", "parvola:/space/\xC0\xAF", nullptr},
        Row{"surrogate_utf8", "parvola:/space/\xED\xA0\x80", nullptr},
        Row{"truncated_utf8", "parvola:/space/\xE2\x98", nullptr},
        Row{"escaped_invalid_utf8", "parvola:/space/%FF", nullptr}, Row{"bad_escape", "parvola:/space/%zz", nullptr},
        Row{"space", "parvola:/space/a b", nullptr}, Row{"user_info", "parvola://me@space/a", nullptr},
        Row{"user_and_password", "parvola://me:pw@space/a", nullptr},
        Row{"empty_user_info", "parvola://@space/a", nullptr}, Row{"port", "parvola://space:8080/a", nullptr},
        Row{"ip_literal", "parvola://[::1]/a", nullptr}, Row{"rootless_path", "parvola:space/a", nullptr},
        Row{"network_path", "parvola:////evil/space", nullptr}, Row{"option", "--platformpluginpath=/tmp/x", nullptr},
        Row{"short_option", "-platform", nullptr}, Row{"option_with_link", "-parvola:/space/a", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectLink, TakesExactly8KiBAndNoMore) {
  const QByteArray prefix = "parvola:/space/";
  const QByteArray at_limit = prefix + QByteArray(kMaxLinkBytes - prefix.size(), 'a');
  ASSERT_EQ(at_limit.size(), 8 * 1024);
  const LinkResult taken = location_from_link(at_limit, kScheme);
  ASSERT_TRUE(std::holds_alternative<QString>(taken));
  EXPECT_EQ(std::get<QString>(taken), QString::fromLatin1(at_limit.sliced(8)));
  EXPECT_TRUE(std::holds_alternative<LinkRefusal>(location_from_link(at_limit + "a", kScheme)));
}

// The router decodes the location once; what it then reads must be what the
// link meant, whatever escapes the link normalised on the way.
TEST(DirectLink, DecodingTheLocationOnceGivesWhatTheLinkMeant) {
  const struct {
    QByteArray link;
    QString decoded_path;
  } rows[] = {
      {"parvola:/space/a%2Fb", QStringLiteral("/space/a/b")},
      {"parvola:/space/a%252F", QStringLiteral("/space/a%2F")},
      {"parvola:/space/%7e%41", QStringLiteral("/space/~A")},
      {"parvola:/space/\xC3\xA4", QStringLiteral("/space/\u00E4")},
      {"parvola://space/%E2%98%83", QStringLiteral("/space/\u2603")},
  };
  for (const auto& row : rows) {
    const LinkResult result = location_from_link(row.link, kScheme);
    ASSERT_TRUE(std::holds_alternative<QString>(result)) << row.link.toStdString();
    const QUrl location(std::get<QString>(result));
    EXPECT_EQ(location.path(QUrl::FullyDecoded), row.decoded_path) << row.link.toStdString();
  }
}

// A refusal names at most the scheme: never the path, query or fragment.
TEST(DirectLink, RefusalsQuoteNothingButTheScheme) {
  const QByteArray links[] = {
      "http://example.org/secret-path?token=secret-query#secret-fragment",
      "parvola://me@secret-host/secret-path?token=secret-query",
      "parvola:/secret-path?token=%00secret-query#secret-fragment",
      "--secret-option=secret-value",
  };
  for (const QByteArray& link : links) {
    const LinkResult result = location_from_link(link, kScheme);
    ASSERT_TRUE(std::holds_alternative<LinkRefusal>(result)) << link.toStdString();
    const QString& reason = std::get<LinkRefusal>(result).reason;
    EXPECT_FALSE(reason.contains(QLatin1String("secret"))) << reason.toStdString();
  }
  EXPECT_EQ(std::get<LinkRefusal>(location_from_link("http://example.org/", kScheme)).reason,
            QStringLiteral("only parvola: links are taken, not http: links"));
}

}  // namespace
}  // namespace parvola::host
