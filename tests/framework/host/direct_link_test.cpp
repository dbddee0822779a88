/*
 * Pins down how location_from_link() turns the raw bytes of a link into one of two things: the
 * location the router is to open, or a LinkRefusal with a reason. One parameterised body judges a
 * table of accepted links and a table of refused ones. The plain tests after it cover what a table
 * row cannot say: the exact size limit, what the location decodes to, whole ranges of invisible
 * characters, and the wording of refusals. The tests share nothing but constants, so they can run
 * in any order.
 */
#include "framework/host/direct_link.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <ostream>
#include <utility>

namespace parvola::host {
namespace {

constexpr QStringView kScheme = u"parvola";

// One link and its expected outcome. The link is a QByteArray and not a C string because a row may
// need to hold a NUL byte; the name ends up in the name of the test, so it has to be unique within
// its suite and made of letters, digits and underscores.
struct Row {
  const char* name;
  QByteArray link;
  const char* location;  // nullptr: refused
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Row. Without it a parameter would be printed as a dump of the struct's bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class LinkTable : public ::testing::TestWithParam<Row> {};

// Runs once for each row of both suites below; the row's location alone decides which branch
// applies, not the suite it stands in. A row put under the wrong suite would therefore still pass.
TEST_P(LinkTable, GivesTheLocationOrARefusal) {
  const Row& row = GetParam();
  const LinkResult result = location_from_link(row.link, kScheme);
  if (row.location == nullptr) {
    // The operand after << is evaluated only when the assertion fails, which is when the variant
    // holds the other alternative; evaluated on success, std::get would throw. ASSERT, not EXPECT,
    // because the lines below read the refusal and must not run without one.
    ASSERT_TRUE(std::holds_alternative<LinkRefusal>(result)) << std::get<QString>(result).toStdString();
    const QString& reason = std::get<LinkRefusal>(result).reason;
    EXPECT_FALSE(reason.isEmpty());
    // A reason has to fit on one line, whatever bytes the link held; the rows with a newline in
    // the link put this to the test.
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
                      Row{"raw_utf8_is_escaped", "parvola:/space/\xE2\x98\x83", "/space/%E2%98%83"},
                      Row{"host_with_a_digit_at_its_end", "parvola://space1/a", "/space1/a"},
                      Row{"host_starting_with_digits", "parvola://1space/a", "/1space/a"},
                      Row{"last_label_not_a_number", "parvola://1.2.3.x/a", "/1.2.3.x/a"},
                      Row{"last_label_not_hex", "parvola://1.0xg/a", "/1.0xg/a"},
                      Row{"address_in_the_path", "parvola:/127.0.0.1/a", "/127.0.0.1/a"},
                      Row{"colon_in_the_path", "parvola:/space/a:b", "/space/a:b"}),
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
        Row{"ip_literal", "parvola://[::1]/a", nullptr}, Row{"ipv4_literal", "parvola://127.0.0.1/a", nullptr},
        Row{"ipv4_short", "parvola://127.1/a", nullptr}, Row{"ipv4_one_number", "parvola://2130706433/a", nullptr},
        Row{"ipv4_hex", "parvola://0x7f.1/a", nullptr}, Row{"ipv4_trailing_dot", "parvola://10.0.0.1./a", nullptr},
        Row{"ipv4_fullwidth_digits", "parvola://\xEF\xBC\x91\xEF\xBC\x90.0.0.1/a", nullptr},
        Row{"name_ending_in_a_number", "parvola://space.1/a", nullptr},
        Row{"empty_port", "parvola://space:/a", nullptr}, Row{"empty_port_no_path", "parvola://space:", nullptr},
        Row{"empty_port_and_query", "parvola://space:?x", nullptr}, Row{"only_a_colon", "parvola://:/a", nullptr},
        Row{"ip_literal_empty_port", "parvola://[::1]:/a", nullptr},
        Row{"zero_width_space", "parvola://space/a\xE2\x80\x8B", nullptr},
        Row{"zero_width_space_in_host",
            "parvola://spa\xE2\x80\x8B"
            "ce/a",
            nullptr},
        Row{"zero_width_space_escaped", "parvola://space/a%E2%80%8B", nullptr},
        Row{"byte_order_mark",
            "parvola://space/\xEF\xBB\xBF"
            "a",
            nullptr},
        Row{"byte_order_mark_first",
            "\xEF\xBB\xBF"
            "parvola://space/a",
            nullptr},
        Row{"byte_order_mark_escaped", "parvola://space/a?%EF%BB%BF", nullptr},
        Row{"tag_character", "parvola://space/a\xF3\xA0\x80\x81", nullptr},
        Row{"tag_character_escaped", "parvola://space/a#%F3%A0%81%A1", nullptr},
        Row{"variation_selector", "parvola://space/a\xEF\xB8\x8F", nullptr},
        Row{"rootless_path", "parvola:space/a", nullptr}, Row{"network_path", "parvola:////evil/space", nullptr},
        Row{"option", "--platformpluginpath=/tmp/x", nullptr}, Row{"short_option", "-platform", nullptr},
        Row{"option_with_link", "-parvola:/space/a", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectLink, TakesExactly8KiBAndNoMore) {
  const QByteArray prefix = "parvola:/space/";
  // The prefix is 15 bytes long, so the filler is 8177 bytes and the whole link exactly 8192. The
  // assertion below ties the constant to that number, so changing the limit has to be done here
  // too.
  const QByteArray at_limit = prefix + QByteArray(kMaxLinkBytes - prefix.size(), 'a');
  ASSERT_EQ(at_limit.size(), 8 * 1024);
  const LinkResult taken = location_from_link(at_limit, kScheme);
  ASSERT_TRUE(std::holds_alternative<QString>(taken));
  // Dropping the first 8 bytes removes "parvola:" and leaves the path, which must come back whole
  // and not cut short.
  EXPECT_EQ(std::get<QString>(taken), QString::fromLatin1(at_limit.sliced(8)));
  EXPECT_TRUE(std::holds_alternative<LinkRefusal>(location_from_link(at_limit + "a", kScheme)));
}

// The router decodes the location once; what it then reads must be what the
// link meant, whatever escapes the link normalised on the way.
TEST(DirectLink, DecodingTheLocationOnceGivesWhatTheLinkMeant) {
  // "%252F" must decode to the text "%2F" and not to a slash, which is what a second decoding
  // would make of it. "%7e%41" may be normalised to "~A" or left as it is; both decode to the same
  // path, so the row holds either way.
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
    // Parsed as a relative reference, without a scheme, the location gives up its path alone;
    // FullyDecoded then takes off one layer of escapes.
    const QUrl location(std::get<QString>(result));
    EXPECT_EQ(location.path(QUrl::FullyDecoded), row.decoded_path) << row.link.toStdString();
  }
}

// Characters that show nothing, so that two different links look the same
// ("abc\u200Bdef" and "abcdef"), or that change how the text around them
// reads ("abc\u202Egnp.exe" shows as "abcexe.png"): each code point of
// Unicode's Default_Ignorable_Code_Point property, as its source lists
// them, and the line and paragraph separators, wherever they stand, raw or
// escaped. The code points next to each range pass.
TEST(DirectLink, RefusesInvisibleCharactersRawOrEscaped) {
  // DerivedCoreProperties.txt, Unicode 15.0, line by line.
  const std::pair<char32_t, char32_t> default_ignorable[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
      {0x180B, 0x180D},   {0x180E, 0x180E},   {0x180F, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x2064},   {0x2065, 0x2065},   {0x2066, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0000}, {0xE0001, 0xE0001}, {0xE0002, 0xE001F}, {0xE0020, 0xE007F}, {0xE0080, 0xE00FF},
      {0xE0100, 0xE01EF}, {0xE01F0, 0xE0FFF},
  };
  // Neighbouring ranges touch, so the code point beside one range may belong to another: 0x180D +
  // 1 is 0x180E, which has its own entry, and 0x202A - 1 is the paragraph separator. This filter
  // keeps such points out of the list of characters that must pass.
  const auto refused_anyway = [&](char32_t c) {
    return c == 0x2028 || c == 0x2029 ||
           std::any_of(std::begin(default_ignorable), std::end(default_ignorable),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
  };
  // The two separators are not in the table, so they are put in by hand.
  QList<char32_t> refused{0x2028, 0x2029};
  QList<char32_t> taken;
  for (const auto& [first, last] : default_ignorable) {
    // Both ends and the middle stand for the whole range: 0x200B to 0x200F gives 0x200B, 0x200D
    // and 0x200F. A range of one code point adds it three times, which only repeats the check.
    refused << first << first + (last - first) / 2 << last;
    for (const char32_t neighbour : {first - 1, last + 1}) {
      // A raw noncharacter (U+DFFFF) comes out of QUrl as a lone surrogate,
      // and is refused as invalid UTF-8.
      const bool noncharacter = (neighbour & 0xFFFE) == 0xFFFE;
      // The mask catches the last two code points of every plane; 0xE0000 - 1 is 0xDFFFF, whose
      // low bits are 0xFFFF, so it is left out.
      if (!refused_anyway(neighbour) && !noncharacter) taken << neighbour;
    }
  }
  // The same character raw and escaped, with upper and lower case hex digits, in path, query,
  // fragment and host. The host form has to stay last, because the loop over accepted characters
  // cuts it off by position.
  const auto forms = [](char32_t c) {
    const QByteArray raw = QStringView(QChar::fromUcs4(c)).toUtf8();  // fromUcs4() would drop a U+FEFF
    const QByteArray escaped = raw.toPercentEncoding();
    return QList<QByteArray>{"parvola://space/abc" + raw + "gnp.exe",
                             "parvola://space/abc" + escaped + "gnp.exe",
                             "parvola://space/abc" + escaped.toLower(),
                             "parvola:/space/a?q=" + raw,
                             "parvola:/space/a?q=" + escaped,
                             "parvola:/space/a#" + escaped,
                             "parvola://spa" + raw + "ce/a"};
  };
  for (const char32_t c : refused) {
    for (const QByteArray& link : forms(c)) {
      const LinkResult result = location_from_link(link, kScheme);
      // The message escapes the link once more, so that the invisible character can be seen in the
      // output; the delimiters and "%" are exempt to keep the link readable and existing escapes
      // single.
      EXPECT_TRUE(std::holds_alternative<LinkRefusal>(result))
          << "U+" << std::hex << static_cast<unsigned>(c) << ": " << link.toPercentEncoding(":/?#=%").toStdString();
    }
  }
  for (const char32_t c : taken) {
    // Taking the first six of the seven forms leaves out the one with the character in the host.
    for (const QByteArray& link : forms(c).mid(0, 6)) {  // in the host, a name may map it away or be refused
      const LinkResult result = location_from_link(link, kScheme);
      EXPECT_TRUE(std::holds_alternative<QString>(result))
          << "U+" << std::hex << static_cast<unsigned>(c) << ": " << std::get<LinkRefusal>(result).reason.toStdString()
          << ": " << link.toPercentEncoding(":/?#=%").toStdString();
    }
  }
  // Raw and escaped characters are refused with different reasons. Here std::get is called without
  // a check first: were the link taken, it would throw, and that fails the test as well.
  EXPECT_EQ(std::get<LinkRefusal>(location_from_link("parvola://space/abc%E2%80%AEgnp.exe", kScheme)).reason,
            QStringLiteral("the link escapes an invisible character"));
  EXPECT_EQ(std::get<LinkRefusal>(location_from_link("parvola://space/abc\xE2\x80\x8B", kScheme)).reason,
            QStringLiteral("the link contains an invisible character"));
}

// An address in the authority, in any form, or a port, even an empty one:
// each refused with the same line as its kind.
TEST(DirectLink, AddressesAndPortsAreRefusedWithOneLineEach) {
  // "[::1]:" is both an address and an empty port, and the expected reason is the port, so a
  // change in the order of those two checks would show here.
  const struct {
    QByteArray link;
    const char* reason;
  } rows[] = {
      {"parvola://[::1]/a", "the link's authority is an address, not a name"},
      {"parvola://127.0.0.1/a", "the link's authority is an address, not a name"},
      {"parvola://2130706433/a", "the link's authority is an address, not a name"},
      {"parvola://space:8080/a", "the link carries a port"},
      {"parvola://space:/a", "the link carries a port"},
      {"parvola://[::1]:/a", "the link carries a port"},
  };
  for (const auto& row : rows) {
    const LinkResult result = location_from_link(row.link, kScheme);
    ASSERT_TRUE(std::holds_alternative<LinkRefusal>(result)) << row.link.toStdString();
    EXPECT_EQ(std::get<LinkRefusal>(result).reason, QString::fromUtf8(row.reason)) << row.link.toStdString();
  }
}

// A refusal names at most the scheme: never the path, query or fragment.
TEST(DirectLink, RefusalsQuoteNothingButTheScheme) {
  // Each link is refused on a different ground: a foreign scheme, user info, an escaped NUL, and
  // no link at all but an option. The word "secret" stands in every part that must not leak into a
  // reason, so one search covers them all.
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
  // The counterpart of the loop above: the foreign scheme itself is named, and nothing after it.
  EXPECT_EQ(std::get<LinkRefusal>(location_from_link("http://example.org/", kScheme)).reason,
            QStringLiteral("only parvola: links are taken, not http: links"));
}

}  // namespace
}  // namespace parvola::host
