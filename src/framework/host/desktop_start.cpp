#include "framework/host/desktop_start.h"

#include "framework/host/launch_request.h"

namespace parvola::host::detail {

LaunchOutcome start_desktop(int argc, char** argv, const AppIdentity& identity, const LaunchOptions& options,
                            MakeApplication make_application) {
  // Before anything could change the environment: Qt's platform plugins
  // read the launcher's variables, and some unset them.
  const LaunchRequest request = LaunchRequest::of_process(argc, argv, identity);
  return launch(request, identity, options, [&] {
    // Qt keeps a reference to the count for the application object's life.
    static int qt_argc = 1;
    return make_application(qt_argc, argv);
  });
}

}  // namespace parvola::host::detail
