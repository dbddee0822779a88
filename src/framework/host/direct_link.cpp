#include "framework/host/direct_link.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <array>

namespace parvola::host {

namespace {

LinkRefusal refuse(const char* reason) { return LinkRefusal{QString::fromUtf8(reason)}; }

std::optional<QString> decode_utf8(QByteArrayView bytes) {
  // A byte order mark at the start is kept, to be refused as any other.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// C0 controls, DEL and C1 controls: nothing a link may carry, raw or escaped.
bool has_control_character(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
  }
  return false;
}

// Unicode's Default_Ignorable_Code_Point property, from the Unicode
// Character Database's DerivedCoreProperties.txt (Unicode 15.0; adjacent
// ranges merged): code points that show nothing of their own, so that two
// different links look the same. Among them the zero-width characters, the
// byte order mark, the variation selectors, the tag characters and the
// bidirectional controls (embeddings, overrides, isolates, the marks),
// which can also show "abc\u202Egnp.exe" as "abcexe.png".
struct CodePointRange {
  char32_t first;
  char32_t last;
};
constexpr std::array<CodePointRange, 17> kDefaultIgnorable{{
    {0x00AD, 0x00AD},    // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x061C, 0x061C},    // Arabic letter mark
    {0x115F, 0x1160},    // Hangul fillers
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
    {0x200B, 0x200F},    // zero width space, non-joiner, joiner; left-to-right and right-to-left marks
    {0x202A, 0x202E},    // bidirectional embeddings and overrides
    {0x2060, 0x206F},    // word joiner, invisible operators, isolates, deprecated format characters
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors 1-16
    {0xFEFF, 0xFEFF},    // zero width no-break space, the byte order mark
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF0, 0xFFF8},    // reserved
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0000, 0xE0FFF},  // tag characters, variation selectors 17-256, reserved
}};

// The default-ignorable code points, and the line and paragraph separators
// (U+2028, U+2029), which break the line a link is shown on. Nothing a link
// may carry, raw or escaped.
bool has_invisible_character(const QString& text) {
  for (const char32_t c : QStringView(text).toUcs4()) {
    if (c == 0x2028 || c == 0x2029) return true;
    for (const CodePointRange& range : kDefaultIgnorable) {
      if (c >= range.first && c <= range.last) return true;
    }
  }
  return false;
}

// The authority as the link writes it: from "//" after the scheme up to
// the path, query or fragment; empty without "//". QUrl drops an empty port
// ("space:") where this keeps it.
QStringView written_authority(const QString& text) {
  QStringView rest = QStringView(text).sliced(text.indexOf(u':') + 1);
  if (!rest.startsWith(u"//")) return {};
  rest = rest.sliced(2);
  qsizetype end = 0;
  while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#') ++end;
  return rest.first(end);
}

// A port, even an empty one: a colon after the host (and after the
// brackets of an IPv6 literal).
bool has_port(QStringView authority) {
  if (authority.startsWith(u'[')) {
    const qsizetype close = authority.indexOf(u']');
    authority = close < 0 ? QStringView() : authority.sliced(close + 1);
  }
  return authority.contains(u':');
}

// An address literal: IPv6 (QUrl gives it without brackets), or a host
// that ends in a number, which URL parsers read as IPv4 ("127.0.0.1",
// "127.1", "0x7f.1", "2130706433"; QUrl writes each as "127.0.0.1").
bool is_address(const QString& host) {
  if (host.contains(u':')) return true;
  QStringView rest(host);
  if (rest.endsWith(u'.')) rest.chop(1);
  const QStringView last = rest.sliced(rest.lastIndexOf(u'.') + 1);
  if (last.isEmpty()) return false;
  const auto all_of = [](QStringView digits, auto accept) { return std::all_of(digits.begin(), digits.end(), accept); };
  if (all_of(last, [](QChar c) { return c >= u'0' && c <= u'9'; })) return true;
  return (last.startsWith(u"0x") || last.startsWith(u"0X")) && all_of(last.sliced(2), [](QChar c) {
           return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
         });
}

// A host name that can stand as a path segment as it is: letters, digits and
// the unreserved marks. QUrl has already lowercased it and turned
// international names into their ASCII form.
bool is_plain_host(const QString& host) {
  for (const QChar c : host) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                    u == '.' || u == '_' || u == '~';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

LinkResult location_from_link(QByteArrayView utf8, QStringView scheme) {
  if (utf8.isEmpty()) return refuse("the link is empty");
  if (utf8.size() > kMaxLinkBytes) return refuse("the link is longer than 8 KiB");
  const std::optional<QString> text = decode_utf8(utf8);
  if (!text) return refuse("the link is not valid UTF-8");
  if (has_control_character(*text)) return refuse("the link contains a control character");
  if (has_invisible_character(*text)) return refuse("the link contains an invisible character");
  if (text->startsWith(u'-')) return refuse("the argument looks like an option, not a link");

  const QUrl url(*text, QUrl::StrictMode);
  if (!url.isValid()) return refuse("the argument is not a valid link");
  if (url.scheme().isEmpty()) return LinkRefusal{QStringLiteral("the argument is not a %1: link").arg(scheme)};
  if (url.scheme().compare(scheme, Qt::CaseInsensitive) != 0) {
    // The scheme passed QUrl's strict check: letters, digits, "+", "-" and ".".
    return LinkRefusal{QStringLiteral("only %1: links are taken, not %2: links").arg(scheme, url.scheme())};
  }
  if (!url.userInfo().isEmpty() || url.authority().contains(u'@')) {
    return refuse("the link carries user information");
  }
  if (url.port() != -1 || has_port(written_authority(*text))) return refuse("the link carries a port");

  const QString host = url.host(QUrl::FullyEncoded);
  if (is_address(host)) return refuse("the link's authority is an address, not a name");
  if (!is_plain_host(host)) return refuse("the link's authority is not a plain name");
  QString path = url.path(QUrl::FullyEncoded);
  if (host.isEmpty()) {
    // "//x" would read as an authority once the scheme is gone.
    if (path.startsWith(QLatin1String("//"))) return refuse("the link's path starts with //");
    if (!path.isEmpty() && !path.startsWith(u'/')) return refuse("the link's path does not start with /");
  } else {
    path.prepend(host).prepend(u'/');
  }
  if (path.isEmpty()) path = QStringLiteral("/");

  QString location = path;
  if (url.hasQuery()) location += u'?' + url.query(QUrl::FullyEncoded);
  if (url.hasFragment()) location += u'#' + url.fragment(QUrl::FullyEncoded);

  // What the router will see once it has decoded the escapes.
  const QByteArray decoded = QByteArray::fromPercentEncoding(location.toUtf8());
  const std::optional<QString> decoded_text = decode_utf8(decoded);
  if (!decoded_text) return refuse("the link escapes bytes that are not valid UTF-8");
  if (has_control_character(*decoded_text)) return refuse("the link escapes a control character");
  if (has_invisible_character(*decoded_text)) return refuse("the link escapes an invisible character");
  return location;
}

}  // namespace parvola::host
