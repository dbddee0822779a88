#include "framework/host/desktop_start.h"

#include "framework/host/launch_request.h"

namespace parvola::host::detail {

DesktopStart start_desktop(int argc, char** argv, const AppIdentity& identity, const DesktopHost::Options& options,
                           ApplicationFactory make_application) {
  // Read before Qt sees the arguments: on Windows from the wide command line.
  const LaunchRequest launch =
      LaunchRequest::from_arguments(LaunchRequest::command_line_arguments(argc, argv), identity);
  // Qt keeps a reference to the count for the application object's life.
  static int qt_argc = 1;
  DesktopStart start;
  start.application = make_application(qt_argc, argv);
  start.host = DesktopHost::start(launch, identity, options);
  return start;
}

}  // namespace parvola::host::detail
