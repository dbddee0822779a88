#pragma once

#include <QGuiApplication>
#include <concepts>
#include <memory>

#include "framework/host/app_identity.h"
#include "framework/host/desktop_host.h"

namespace parvola::host {

/// What the start of a desktop application's process leaves to its entry
/// point.
struct DesktopStart {
  /// The Qt application object, of the kind the entry point asked for.
  std::unique_ptr<QGuiApplication> application;
  /// The host of this new instance; null when another instance of this user
  /// and session took the launch, and the process should exit with 0.
  std::unique_ptr<DesktopHost> host;
};

namespace detail {
using ApplicationFactory = std::unique_ptr<QGuiApplication> (*)(int& argc, char** argv);
[[nodiscard]] DesktopStart start_desktop(int argc, char** argv, const AppIdentity& identity,
                                         const DesktopHost::Options& options, ApplicationFactory make_application);
}  // namespace detail

/// Starts a desktop application's process from `main`'s arguments, in this
/// order: reads the command line as the launch request of `identity`,
/// builds the `Application` object (QGuiApplication or QApplication) from
/// the program name alone, so that no argument can pass Qt an option, and
/// starts the desktop host. Once per process, on the thread that runs
/// `main`.
template <std::derived_from<QGuiApplication> Application>
[[nodiscard]] DesktopStart start_desktop(int argc, char** argv, const AppIdentity& identity,
                                         const DesktopHost::Options& options = {}) {
  return detail::start_desktop(argc, argv, identity, options,
                               [](int& qt_argc, char** qt_argv) -> std::unique_ptr<QGuiApplication> {
                                 return std::make_unique<Application>(qt_argc, qt_argv);
                               });
}

}  // namespace parvola::host
