#include "framework/host/launch_request.h"

#include <QtGlobal>
#include <variant>

#include "framework/host/direct_link.h"

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first.
#include <shellapi.h>
#endif

namespace parvola::host {

LaunchRequest LaunchRequest::from_arguments(const QList<QByteArray>& arguments) {
  LaunchRequest request;
  if (arguments.isEmpty()) return request;
  if (arguments.size() > 1) {
    request.refusal = QStringLiteral("parvola: ignoring %1 arguments: give at most one parvola: link; starting at /")
                          .arg(arguments.size());
    return request;
  }
  const QByteArray& argument = arguments.front();
  const LinkResult result = location_from_link(argument);
  if (const auto* refusal = std::get_if<LinkRefusal>(&result)) {
    request.refusal = QStringLiteral("parvola: ignoring the argument: %1; starting at /").arg(refusal->reason);
    return request;
  }
  request.route = std::get<QString>(result);
  request.link = argument;
  return request;
}

QList<QByteArray> LaunchRequest::command_line_arguments(int argc, char** argv) {
  QList<QByteArray> arguments;
#ifdef Q_OS_WIN
  Q_UNUSED(argc);
  Q_UNUSED(argv);
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    arguments.append(QString::fromWCharArray(wide[i]).toUtf8());
  }
  LocalFree(wide);
#else
  // The desktop hands links over in UTF-8; location_from_link() refuses
  // anything that is not.
  for (int i = 1; i < argc; ++i) arguments.append(QByteArray(argv[i]));
#endif
  return arguments;
}

}  // namespace parvola::host
