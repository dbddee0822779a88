#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <variant>

namespace parvola::host {

/// Why a direct link was not taken. `reason` is one line meant for a person;
/// it names at most the link's scheme, never its path, query or fragment.
struct LinkRefusal {
  QString reason;
  friend bool operator==(const LinkRefusal&, const LinkRefusal&) = default;
};

/// A location for the router ("/space/abc?x=1#top"), or why there is none.
using LinkResult = std::variant<QString, LinkRefusal>;

/// The longest link taken, in bytes of UTF-8.
inline constexpr qsizetype kMaxLinkBytes = 8 * 1024;

/// The one door for a direct link handed over by the operating system or by
/// another launch of the application: turns links of the application's
/// `scheme` (lowercase, "example" below) into the location to show. `utf8` is
/// the link exactly as received, in UTF-8.
///
/// Taken forms: `example://space/<id>`, `example:/space/<id>` and
/// `example:///space/<id>`, each with an optional query and fragment; the
/// scheme in any case. An authority, when present, becomes the location's
/// first path segment (it is a host name, so it arrives lowercased). A link
/// with no path gives "/". Percent escapes stay escaped: the location is
/// decoded once, by the router. Everything else is refused: another scheme,
/// more than kMaxLinkBytes, invalid UTF-8, control characters, invisible
/// characters (Unicode's default-ignorable code points: the zero-width
/// characters, the byte order mark, variation selectors, tag characters, the
/// bidirectional controls and the rest of the property; and the line and
/// paragraph separators, U+2028 and U+2029), each raw or percent-escaped,
/// user info, a port (an empty one too) or an address literal (IPv6, or a
/// host that ends in a number, as IPv4 is read) in the authority, a path
/// that does not start with one "/", and anything that starts with "-" as an
/// option would. Pure; any thread.
[[nodiscard]] LinkResult location_from_link(QByteArrayView utf8, QStringView scheme);

}  // namespace parvola::host
