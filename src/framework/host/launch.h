#pragma once

#include <QGuiApplication>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "framework/host/app_identity.h"
#include "framework/host/desktop_host.h"
#include "framework/host/instance_address.h"
#include "framework/host/instance_server.h"
#include "framework/host/launch_request.h"

namespace parvola::host {

struct LaunchOptions {
  /// Where the instance listens; the current user's address when empty.
  std::optional<InstanceAddress> address;
  /// How long a launch waits for an answer from the instance, counted from
  /// its last one, before it takes the address over. Longer than an
  /// instance takes to start serving on a loaded machine, and than a full
  /// peer table takes to make room.
  std::chrono::milliseconds patience{3000};
  /// How long a launch waits for the lock to claim the address before it
  /// looks again at who holds it.
  std::chrono::milliseconds lock_wait{1000};
  /// After this long with no instance taking the link and no claim made,
  /// the launch runs on its own and says so.
  std::chrono::milliseconds give_up{30000};
  InstanceServer::Options server;
};

/// Builds the Qt application object, once a launch knows it runs a window
/// of its own: its server needs the application's event dispatcher. May
/// return null where the object exists already (tests).
using ApplicationFactory = std::function<std::unique_ptr<QGuiApplication>()>;

/// A launch that runs the window itself.
struct Instance {
  /// From the factory; the host goes first.
  std::unique_ptr<QGuiApplication> application;
  std::unique_ptr<DesktopHost> host;
};

/// The running instance took the link (or the request for its window); the
/// process exits with 0.
struct Delivered {
  enum class Page : std::uint8_t {
    this_link,   ///< the link's page is on show (or the window only came forward)
    newer_link,  ///< a link clicked after this launch's is on show, and stays
  };
  Page page = Page::this_link;
};
/// The running instance refused the link; the process exits with 1.
struct Refused {};
/// This launch holds the address: its instance serves later launches.
struct Claimed {
  Instance instance;
};
/// This launch runs on its own; it has said why.
struct OnItsOwn {
  Instance instance;
};
using LaunchOutcome = std::variant<Delivered, Refused, Claimed, OnItsOwn>;

/// The launch's own instance, when it claimed the address or runs on its
/// own; null when it handed over.
[[nodiscard]] Instance* instance_of(LaunchOutcome& outcome);
/// The process's exit code for a launch that handed over: 0 when
/// delivered, 1 when refused.
[[nodiscard]] int exit_code(const LaunchOutcome& outcome);

/// Hands `request` over to the running instance of `identity` for this
/// user and desktop session, or becomes that instance, before anything of
/// the GUI exists. Blocks, so it runs before the event loop (or on a thread
/// of its own). Calls `make_application` at most once, only on the way to
/// an instance of its own.
///
/// It goes on until it has handed its link over or has an instance:
/// - it hands the link to whatever the address leads to; delivered (or
///   refused), it is done;
/// - an instance that hangs up unanswered (busy, or going away) is asked
///   again after a short pause that doubles, and never taken over;
/// - when nothing listens, or the instance has not answered within the
///   patience, it claims the address (InstanceClaim) if the address still
///   leads where it did; if another launch claimed it meanwhile, it hands
///   its link to that one.
/// So launches racing each other, or a burst while the instance is stopped,
/// end with one instance, which has taken every link that was delivered.
///
/// Writes to standard error, one line each: the notices of the request and
/// of the address; the refusal of the arguments with what happens instead;
/// a take-over from an instance that did not answer; that the link was
/// refused, or that a newer link stays on show; that one window per session
/// is off, and why. Never both nothing delivered and no instance.
[[nodiscard]] LaunchOutcome launch(const LaunchRequest& request, const AppIdentity& identity,
                                   const LaunchOptions& options, const ApplicationFactory& make_application);

}  // namespace parvola::host
