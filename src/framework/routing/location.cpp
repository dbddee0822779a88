#include "framework/routing/location.h"

#include <QByteArray>
#include <QUrl>

namespace parvola::routing {

Location Location::parse(QStringView text) {
  QUrl url(text.toString(), QUrl::TolerantMode);
  if (!text.isEmpty() && !url.isValid()) {
    // Not a URI reference even when read tolerantly: keep the text as one
    // opaque relative segment, so that it shows as written and matches nothing.
    url = QUrl(QString::fromLatin1(QUrl::toPercentEncoding(text.toString())), QUrl::StrictMode);
  }
  QString path = url.path(QUrl::FullyEncoded);
  if (path.isEmpty()) {
    path = QStringLiteral("/");
    url.setPath(path);
  } else if (path.size() > 1 && path.endsWith(u'/')) {
    path.chop(1);
    url.setPath(path, QUrl::TolerantMode);
  }
  return Location(std::move(path), url.toString(QUrl::FullyEncoded));
}

}  // namespace parvola::routing
