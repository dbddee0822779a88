#include "framework/host/launch.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "framework/host/handover_protocol.h"
#include "framework/host/instance_claim.h"
#include "framework/host/instance_client.h"
#include "framework/host/notices.h"

namespace parvola::host {

namespace {

// The pause before asking again an instance that hung up unanswered (busy,
// or going away): short at first, doubling.
class Backoff {
 public:
  void pause() {
    std::this_thread::sleep_for(next_);
    next_ = std::min(next_ * 2, kLongest);
  }
  void reset() { next_ = kFirst; }

 private:
  static constexpr std::chrono::milliseconds kFirst{5};
  static constexpr std::chrono::milliseconds kLongest{100};
  std::chrono::milliseconds next_ = kFirst;
};

// One launch on its way, from its first hand-over to its outcome.
class Launcher {
 public:
  Launcher(const LaunchRequest& request, const AppIdentity& identity, const LaunchOptions& options,
           const ApplicationFactory& make_application)
      : request_(request), identity_(identity), options_(options), make_application_(make_application) {}

  LaunchOutcome run();

 private:
  std::optional<LaunchOutcome> answered(InstanceClient::Outcome outcome) const;
  std::optional<LaunchOutcome> claim(InstanceClient::Outcome outcome);
  bool look_again();
  Instance own_instance(std::unique_ptr<DesktopHost> host);
  LaunchOutcome on_its_own(const QString& why);

  const LaunchRequest& request_;
  const AppIdentity& identity_;
  const LaunchOptions& options_;
  const ApplicationFactory& make_application_;
  std::unique_ptr<QGuiApplication> application_;
  InstanceAddress address_;
  QString seen_;                  // what the address led to when last looked at
  bool silent_instance_ = false;  // one that did not answer was left behind
  bool chosen_just_now_ = false;  // the address was just picked for a new instance
  int failed_claims_ = 0;         // in a row, at the same address
};

LaunchOutcome Launcher::run() {
  for (const QString& line : request_.notices) notice::say(line);
  const AddressLookup lookup = options_.address ? AddressLookup{FoundAddress{*options_.address, std::nullopt}}
                                                : InstanceAddress::for_current_user(identity_);
  if (const auto* none = std::get_if<NoAddress>(&lookup)) return on_its_own(none->reason);
  const auto& found = std::get<FoundAddress>(lookup);
  if (found.notice) notice::say(*found.notice);
  address_ = found.address;
  chosen_just_now_ = !found.listening;

  // The door and the request bound every part, so the message is never
  // empty.
  const QByteArray message = handover::encode(request_.message());
  const QDeadlineTimer give_up(options_.give_up);
  seen_ = InstanceClaim::published(address_);
  Backoff backoff;
  while (!give_up.hasExpired()) {
    const InstanceClient::Outcome outcome =
        InstanceClient::hand_over(address_.server_name, message, options_.patience, give_up);
    if (std::optional<LaunchOutcome> done = answered(outcome)) return std::move(*done);
    const bool chosen_just_now = std::exchange(chosen_just_now_, false);
    // Another launch may have claimed the address meanwhile: that instance
    // gets the link.
    if (const QString now = InstanceClaim::published(address_); now != seen_) {
      seen_ = now;
      backoff.reset();
      continue;
    }
    if (outcome == InstanceClient::Outcome::turned_away) {
      backoff.pause();
      continue;
    }
    // Nothing listens: the place looked up may no longer be the one (its
    // instance quit, and an earlier place has room again). Not when it was
    // picked for a new instance a moment ago: nothing listened there then
    // either, and looking again would find the same.
    if (outcome == InstanceClient::Outcome::no_instance && !chosen_just_now && look_again()) continue;
    if (std::optional<LaunchOutcome> done = claim(outcome)) return std::move(*done);
    // Another launch claimed it, or holds the lock: look again at who holds
    // the address.
    seen_ = InstanceClaim::published(address_);
    backoff.reset();
  }
  return on_its_own(notice::no_instance_in_time());
}

// The outcome when the instance answered to the end.
std::optional<LaunchOutcome> Launcher::answered(InstanceClient::Outcome outcome) const {
  switch (outcome) {
    case InstanceClient::Outcome::shown:
      if (!request_.refusal.isEmpty()) notice::say(notice::window_keeps_its_page(request_.refusal));
      return Delivered{Delivered::Page::this_link};
    case InstanceClient::Outcome::outdated:
      notice::say(notice::newer_link_on_show(identity_));
      return Delivered{Delivered::Page::newer_link};
    case InstanceClient::Outcome::refused:
      notice::say(notice::instance_refused_link(identity_));
      return Refused{};
    case InstanceClient::Outcome::turned_away:
    case InstanceClient::Outcome::no_instance:
    case InstanceClient::Outcome::no_answer:
      break;
  }
  return std::nullopt;
}

// Nothing listens, or it has not answered in time (`outcome`): this launch
// takes the address if it still leads where it did. Nothing when another
// launch was first, or when the address cannot hold this launch's instance
// and another place can.
std::optional<LaunchOutcome> Launcher::claim(InstanceClient::Outcome outcome) {
  if (outcome == InstanceClient::Outcome::no_answer) silent_instance_ = true;
  // The server needs the application object.
  if (!application_) application_ = make_application_();
  auto server = std::make_unique<InstanceServer>(identity_.scheme, options_.server);
  InstanceClaim::Result claim = InstanceClaim::claim(address_, seen_, *server, options_.lock_wait);
  if (auto* held = std::get_if<std::unique_ptr<InstanceClaim>>(&claim)) {
    if (silent_instance_) notice::say(notice::taking_over(identity_, options_.patience));
    auto host = std::make_unique<DesktopHost>(request_, identity_, std::move(server), std::move(*held));
    return Claimed{own_instance(std::move(host))};
  }
  if (const auto* failed = std::get_if<InstanceClaim::Failed>(&claim)) {
    // A place that has filled up (or turned read-only) since its instance
    // started keeps it reachable, but cannot hold the lock or the socket of
    // the next: the silent one gives up the name where that can be done
    // without room, and the launch moves on to the next place.
    if (outcome == InstanceClient::Outcome::no_answer) (void)InstanceClaim::forsake(address_, seen_);
    if (look_again()) return std::nullopt;
    // The same place: another launch may be claiming it right now, using
    // the room this one needed. Once more, then on its own.
    if (++failed_claims_ < 2) return std::nullopt;
    return on_its_own(failed->why);
  }
  return std::nullopt;
}

// Looks up where the instance lives again (not with a given address).
// Whether it is elsewhere now: the launch goes there, and says why.
bool Launcher::look_again() {
  if (options_.address) return false;
  const AddressLookup lookup = InstanceAddress::for_current_user(identity_);
  const auto* found = std::get_if<FoundAddress>(&lookup);
  if (found == nullptr || found->address.server_name == address_.server_name) return false;
  if (found->notice) notice::say(*found->notice);
  address_ = found->address;
  chosen_just_now_ = !found->listening;
  seen_ = InstanceClaim::published(address_);
  failed_claims_ = 0;
  return true;
}

Instance Launcher::own_instance(std::unique_ptr<DesktopHost> host) {
  if (!request_.refusal.isEmpty()) notice::say(notice::starting_at_home(request_.refusal));
  if (!application_) application_ = make_application_();
  return Instance{std::move(application_), std::move(host)};
}

LaunchOutcome Launcher::on_its_own(const QString& why) {
  if (!why.isEmpty()) notice::say(notice::one_window_off(identity_, why));
  return OnItsOwn{own_instance(std::make_unique<DesktopHost>(request_.route))};
}

}  // namespace

Instance* instance_of(LaunchOutcome& outcome) {
  if (auto* claimed = std::get_if<Claimed>(&outcome)) return &claimed->instance;
  if (auto* alone = std::get_if<OnItsOwn>(&outcome)) return &alone->instance;
  return nullptr;
}

int exit_code(const LaunchOutcome& outcome) { return std::holds_alternative<Refused>(outcome) ? 1 : 0; }

LaunchOutcome launch(const LaunchRequest& request, const AppIdentity& identity, const LaunchOptions& options,
                     const ApplicationFactory& make_application) {
  return Launcher(request, identity, options, make_application).run();
}

}  // namespace parvola::host
