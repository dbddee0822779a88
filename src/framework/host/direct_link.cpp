#include "framework/host/direct_link.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrl>

namespace parvola::host {

namespace {

LinkRefusal refuse(const char* reason) { return LinkRefusal{QString::fromUtf8(reason)}; }

std::optional<QString> decode_utf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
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
  if (url.port() != -1) return refuse("the link carries a port");

  const QString host = url.host(QUrl::FullyEncoded);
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
  return location;
}

}  // namespace parvola::host
