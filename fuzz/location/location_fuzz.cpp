// Any text as a location, resolved against the application's route table.
//
// Properties: a location yields exactly one page, either a matched entry or
// the routing error whose message holds the normalised location; a space
// UUID is decoded exactly once, so escaping it again and resolving that
// gives the same UUID back.
#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "app/routing/routes.g.h"
#include "framework/routing/resolution.h"
#include "property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto routes = parvola::$appRoutes();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  const auto resolution = parvola::routing::resolve(routes, text);
  const bool matched = resolution.entry() != nullptr;
  check(matched != resolution.error().has_value(), "exactly one of a match or an error");
  if (!matched) {
    check(resolution.error()->message() == QStringLiteral("no routes for location: ") + resolution.location().text(),
          "the error names the normalised location");
    check(resolution.page_key() == resolution.location().text() + QStringLiteral("(error)"),
          "the error page's key is the location plus (error)");
    return 0;
  }
  check(resolution.page_key() == resolution.entry()->pattern().text(), "a page's key is its pattern");

  const auto uuid = resolution.path_parameters().find(QStringLiteral("uuid"));
  if (uuid == resolution.path_parameters().end()) return 0;
  check(!uuid->second.isEmpty(), "a matched uuid is never empty");
  const QString again = QStringLiteral("/space/") + QString::fromLatin1(QUrl::toPercentEncoding(uuid->second));
  const auto second = parvola::routing::resolve(routes, again);
  check(second.entry() == resolution.entry(), "an escaped uuid matches the space route again");
  check(second.path_parameters().at(QStringLiteral("uuid")) == uuid->second, "decoding happens exactly once");
  return 0;
}
