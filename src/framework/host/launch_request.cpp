/*
 * Builds a LaunchRequest from the process's arguments and activation variables. Parsing starts
 * from a default request and fills route and link together, only for a single accepted link, so a
 * refusal leaves both at their defaults. Activation is added afterwards, whatever the arguments
 * gave.
 */
#include "framework/host/launch_request.h"

#include <variant>

#include "framework/host/direct_link.h"
#include "framework/host/notices.h"

namespace parvola::host {

LaunchRequest LaunchRequest::of_process(int argc, char** argv, const AppIdentity& identity) {
  // Taken before parsing so that its duration does not shift the launch's order; kept aside
  // because from_arguments() returns a fresh request.
  const qint64 launched_at = handover::launch_time();
  LaunchRequest request = from_arguments(command_line_arguments(argc, argv), identity);
  request.launched_at = launched_at;
  request.take_activation(qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN"), identity);
  return request;
}

LaunchRequest LaunchRequest::from_arguments(const QList<QByteArray>& arguments, const AppIdentity& identity) {
  LaunchRequest request;
  if (arguments.isEmpty()) return request;
  // Two arguments are refused even if one is a good link.
  if (arguments.size() > 1) {
    request.refusal = notice::too_many_arguments(identity, arguments.size());
    return request;
  }
  const QByteArray& argument = arguments.front();
  const LinkResult result = location_from_link(argument, identity.scheme);
  if (const auto* refusal = std::get_if<LinkRefusal>(&result)) {
    request.refusal = notice::refused_argument(identity, refusal->reason);
    return request;
  }
  request.route = std::get<QString>(result);
  request.link = argument;
  return request;
}

void LaunchRequest::take_activation(QByteArrayView startup_id, QByteArrayView activation_token,
                                    const AppIdentity& identity) {
  const auto take = [&](QByteArrayView part, const QString& variable, QByteArray& into) {
    // qgetenv() gives an empty value for an unset variable, which earns no notice.
    if (part.isEmpty()) return;
    if (handover::acceptable_activation_part(part)) {
      into = part.toByteArray();
    } else {
      notices << notice::refused_activation(identity, variable);
    }
  };
  // Each part is judged alone: a bad id adds one notice and a good token is still taken.
  take(startup_id, QStringLiteral("DESKTOP_STARTUP_ID"), activation.startup_id);
  take(activation_token, QStringLiteral("XDG_ACTIVATION_TOKEN"), activation.activation_token);
}

}  // namespace parvola::host
