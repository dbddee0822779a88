#include "framework/host/launch_request.h"

#include <variant>

#include "framework/host/direct_link.h"

namespace parvola::host {

LaunchRequest LaunchRequest::from_arguments(const QList<QByteArray>& arguments, const AppIdentity& identity) {
  LaunchRequest request;
  if (arguments.isEmpty()) return request;
  if (arguments.size() > 1) {
    request.refusal = QStringLiteral("%1: ignoring %2 arguments: give at most one %3: link; starting at /")
                          .arg(identity.name)
                          .arg(arguments.size())
                          .arg(identity.scheme);
    return request;
  }
  const QByteArray& argument = arguments.front();
  const LinkResult result = location_from_link(argument, identity.scheme);
  if (const auto* refusal = std::get_if<LinkRefusal>(&result)) {
    request.refusal =
        QStringLiteral("%1: ignoring the argument: %2; starting at /").arg(identity.name, refusal->reason);
    return request;
  }
  request.route = std::get<QString>(result);
  request.link = argument;
  return request;
}

}  // namespace parvola::host
