#include "framework/host/launch_request.h"

namespace parvola::host {

QList<QByteArray> LaunchRequest::command_line_arguments(int argc, char** argv) {
  // The desktop hands links over in UTF-8; location_from_link() refuses
  // anything that is not.
  QList<QByteArray> arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QByteArray(argv[i]));
  return arguments;
}

}  // namespace parvola::host
