#include <windows.h>

#include "framework/host/launch_request.h"
// windows.h first.
#include <shellapi.h>

namespace parvola::host {

// The C runtime's argv is in the ANSI code page, which may not hold every
// character of a link: the wide command line is read instead.
QList<QByteArray> LaunchRequest::command_line_arguments(int /*argc*/, char** /*argv*/) {
  QList<QByteArray> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.append(QString::fromWCharArray(wide[i]).toUtf8());
  LocalFree(wide);
  return arguments;
}

}  // namespace parvola::host
