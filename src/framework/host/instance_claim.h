#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <variant>

#include "framework/host/instance_address.h"

namespace parvola::host {

class InstanceServer;

/// One instance's hold on an instance address: its server, published under
/// the address's name, and the means to tell whether the name is still its
/// own.
///
/// Unix: each instance listens on a socket of its own next to the name,
/// "<name>.<16 random hex digits>.sock", and the name itself is a symbolic
/// link to that socket. Taking the name over replaces the link in one step
/// (rename), so the name always leads to one server; an instance closing
/// removes its own socket and, only while it still leads there, the link;
/// and an instance that was stopped while another took over finds out by
/// reading the link. Claims and removals are made under the address's lock
/// file. Windows: the pipe name goes with its server's last handle, so the
/// server listens on the name itself and always holds it.
///
/// UI thread only (claim() blocks for the lock, at start-up).
class InstanceClaim {
 public:
  /// Another launch claimed the name meanwhile: it no longer leads where it
  /// did.
  struct Changed {};
  /// The lock was not free in time.
  struct Busy {};
  /// The server could not listen, or the name could not be published.
  struct Failed {
    QString why;  ///< one line
  };
  /// The server listens and the name leads to it; or why not.
  using Result = std::variant<std::unique_ptr<InstanceClaim>, Changed, Busy, Failed>;

  /// What the address's name leads to now, as a token that changes whenever
  /// an instance claims it; empty when nothing is published.
  [[nodiscard]] static QString published(const InstanceAddress& address);

  /// Under the address's lock (waiting up to `lock_wait`), when the name
  /// still leads to `expected` (a token from published()), starts `server`
  /// listening and publishes it under the name. The previous instance's
  /// socket goes (it is gone, or no longer answers).
  [[nodiscard]] static Result claim(const InstanceAddress& address, const QString& expected, InstanceServer& server,
                                    std::chrono::milliseconds lock_wait);

  /// Removes the address's name, without the lock, when it still leads to
  /// `expected` (a token from published()): the instance there has not
  /// answered within a launch's patience, and its place has no room for the
  /// lock of a claim (it filled up after that instance started). That
  /// instance finds the name gone when it wakes, and steps aside. Whether
  /// the name went; never on Windows, where it goes with its server.
  [[nodiscard]] static bool forsake(const InstanceAddress& address, const QString& expected);

  ~InstanceClaim();
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;

  /// Whether the name still leads to this claim's server.
  [[nodiscard]] bool is_current() const;

  /// Removes the name if it still leads to this claim's server; the server
  /// closes its own socket. Once; the destructor calls it.
  void withdraw();

  /// The directory whose changes may mean that the name moved; empty where
  /// it cannot.
  [[nodiscard]] QString directory() const;

  [[nodiscard]] const InstanceAddress& address() const { return address_; }

 private:
  InstanceClaim(InstanceAddress address, QString own_name);

  // The platform's halves.
  [[nodiscard]] static Result publish(const InstanceAddress& address, const QString& expected, InstanceServer& server);
  void unpublish() const;

  InstanceAddress address_;
  QString own_name_;  // what the name leads to while it is this claim's
  bool withdrawn_ = false;
};

}  // namespace parvola::host
