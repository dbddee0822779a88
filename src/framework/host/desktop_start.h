#pragma once

#include <QGuiApplication>
#include <concepts>
#include <memory>

#include "framework/host/app_identity.h"
#include "framework/host/launch.h"

namespace parvola::host {

namespace detail {
using MakeApplication = std::unique_ptr<QGuiApplication> (*)(int& argc, char** argv);
[[nodiscard]] LaunchOutcome start_desktop(int argc, char** argv, const AppIdentity& identity,
                                          const LaunchOptions& options, MakeApplication make_application);
}  // namespace detail

/// Starts a desktop application's process from `main`'s arguments, in this
/// order: reads its launch (LaunchRequest::of_process(): the arguments, on
/// Windows from the wide command line, and the launcher's activation
/// right), then launch()es it. A launch that hands over does so before any
/// GUI exists (no display connection, no platform plugin, no fonts); only
/// one that runs a window of its own builds the `Application` object
/// (QGuiApplication or QApplication), from the program name alone, so that
/// no argument can pass Qt an option. Once per process, on the thread that
/// runs `main`.
template <std::derived_from<QGuiApplication> Application>
[[nodiscard]] LaunchOutcome start_desktop(int argc, char** argv, const AppIdentity& identity,
                                          const LaunchOptions& options = {}) {
  return detail::start_desktop(argc, argv, identity, options,
                               [](int& qt_argc, char** qt_argv) -> std::unique_ptr<QGuiApplication> {
                                 return std::make_unique<Application>(qt_argc, qt_argv);
                               });
}

}  // namespace parvola::host
