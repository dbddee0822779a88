/*
 * Runs the guest session controller over a real service and channel and checks the states it
 * publishes, its handling of stream errors and the steps of its close. Tests build a Page, add
 * events to the controller or messages to the service, and call testing::pump() to run the queued
 * work. Results are compared as text, since show() renders each published state into the page's
 * log. A state read between an add and the pump is still the old one.
 */
#include "app/ui/space/application/guest_session_bloc.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/services/space_websocket_service_impl.h"
#include "testing/pump.h"

namespace parvola {
namespace {

using Log = std::vector<std::string>;
using StatePtr = std::shared_ptr<const GuestSessionState>;
using EventPtr = std::shared_ptr<const GuestSessionEvent>;
using MessagePtr = std::shared_ptr<const SpaceMessage>;

// Puts the controller straight into any state: no event of the session
// leads to the joined state.
class GoTo final : public values::Kind<GoTo, GuestSessionEvent, "GoTo"> {
 public:
  explicit GoTo(StatePtr state) : state(std::move(state)) {}
  StatePtr state;
};

class TestBloc final : public GuestSessionBloc {
 public:
  using GuestSessionBloc::GuestSessionBloc;
  static std::shared_ptr<TestBloc> make(std::shared_ptr<SpaceWebSocketService> service) {
    auto bloc = std::make_shared<TestBloc>(std::move(service));
    bloc->on<GoTo>([](const GoTo& e, StateEmitter& emit) { emit(e.state); });
    return bloc;
  }
};

// Renders a state with its content, so logs compare by value and a failure is readable. Guests
// come in set order: {"Bo", "Ada"} gives Joined(Ada,Bo). A null pointer or any other kind fails
// the three casts and gives "?".
std::string show(const StatePtr& state) {
  if (const auto* s = dynamic_cast<const GuestSessionNotJoined*>(state.get())) {
    return "NotJoined(" + s->text().toStdString() + ")";
  }
  if (dynamic_cast<const GuestSessionJoining*>(state.get())) return "Joining";
  if (const auto* s = dynamic_cast<const GuestSessionJoined*>(state.get())) {
    return "Joined(" + QStringList(s->guests().begin(), s->guests().end()).join(",").toStdString() + ")";
  }
  return "?";
}

StatePtr joined(std::set<QString> guests) { return std::make_shared<GuestSessionJoined>(std::move(guests)); }
StatePtr not_joined(const char* text) { return std::make_shared<GuestSessionNotJoined>(text); }
MessagePtr presence(std::set<QString> guests) { return std::make_shared<SpacePresenceMessage>(std::move(guests)); }

// One space page's service and controller, as the page makes them, and what
// the controller publishes.
struct Page {
  Page()
      : service(std::make_shared<SpaceWebSocketServiceImpl>(SpaceWebSocketServiceImpl::Channel{})),
        bloc(TestBloc::make(service)),
        sub(bloc->stream().listen([this](const StatePtr& s) { published.push_back(show(s)); })) {}

  // Declaration order matters: the service must exist before the controller takes it, and the log
  // before the listener that writes to it. Destruction runs the other way, so the log outlives the
  // subscription. The listener captures this, so a Page must not move.
  std::shared_ptr<SpaceWebSocketServiceImpl> service;
  std::shared_ptr<TestBloc> bloc;
  Log published;
  async::Subscription sub;
};

TEST(GuestSessionBloc, StartsInTheSharedNotJoinedStateListeningToItsService) {
  Page page;
  EXPECT_EQ(page.bloc->state().get(), GuestSessionNotJoined::empty().get());
  EXPECT_EQ(page.service->channel().listener_count(), 1u);
  testing::pump();
  EXPECT_TRUE(page.published.empty());
  EXPECT_THROW(GuestSessionBloc(nullptr), std::invalid_argument);
}

// A retry in the first state yields a state equal to the current one. It is published once all the
// same; the next equal state is dropped, and the log, not cleared in between, stays at one entry.
TEST(GuestSessionBloc, TheFirstRetryIsPublishedAlthoughEqualTheSecondIsNot) {
  Page page;
  page.bloc->add(std::make_shared<RetryRequested>());
  testing::pump();
  EXPECT_EQ(page.published, (Log{"NotJoined()"}));
  EXPECT_EQ(page.bloc->state().get(), GuestSessionNotJoined::empty().get());
  page.bloc->add(std::make_shared<RetryRequested>());
  testing::pump();
  EXPECT_EQ(page.published, (Log{"NotJoined()"}));
}

TEST(GuestSessionBloc, EventsAndMessagesMoveBetweenStates) {
  struct Row {
    const char* what;
    StatePtr from;  // null: a new controller
    std::vector<EventPtr> events;
    std::vector<MessagePtr> messages;
    Log published;  // after reaching `from`
  };
  const auto join = std::make_shared<JoinRequested>();
  const auto retry = std::make_shared<RetryRequested>();
  const auto name = std::make_shared<NameEntered>("Ada");
  const auto presence_ada_bo = std::make_shared<PresenceReceived>(std::set<QString>{"Ada", "Bo"});
  const StatePtr joining = GuestSessionJoining::instance();
  // The expected log holds only what the row's own events or messages publish. With two
  // NameEntered("Ada") events on a new controller, the first turns NotJoined() into NotJoined(Ada)
  // and the second changes nothing, so one entry remains. An empty list means nothing was
  // published.
  const Row rows[] = {
      {"join from the initial state, then again", nullptr, {join, join}, {}, {"Joining"}},
      {"join from not joined with a text", not_joined("Ada"), {join}, {}, {"Joining"}},
      {"join while joining", joining, {join}, {}, {}},
      {"join while joined", joined({}), {join}, {}, {}},
      {"retry while joining", joining, {retry}, {}, {"NotJoined()"}},
      {"retry while joined", joined({"Ada"}), {retry}, {}, {"NotJoined()"}},
      {"name while not joined", nullptr, {name, name}, {}, {"NotJoined(Ada)"}},
      {"name while joining", joining, {name}, {}, {}},
      {"name while joined", joined({}), {name}, {}, {}},
      {"presence while not joined", nullptr, {presence_ada_bo}, {}, {}},
      {"presence while joining", joining, {presence_ada_bo}, {}, {}},
      {"presence while joined", joined({"Ada"}), {presence_ada_bo}, {}, {"Joined(Ada,Bo)"}},
      {"presence message while joining", joining, {}, {presence({"Ada"})}, {}},
      {"presence messages while joined",
       joined({}),
       {},
       {presence({"Ada"}), presence({"Ada", "Bo"})},
       {"Joined(Ada)", "Joined(Ada,Bo)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Page page;
    if (row.from) page.bloc->add(std::make_shared<GoTo>(row.from));
    testing::pump();
    // GoTo publishes its own state during the pump above, so the log is cleared only afterwards;
    // clearing earlier would leave "Joining" at the front of a joining row's log.
    page.published.clear();
    for (const auto& event : row.events) page.bloc->add(event);
    for (const auto& message : row.messages) page.service->add(message);
    testing::pump();
    EXPECT_EQ(page.published, row.published);
  }
}

TEST(GuestSessionBloc, CloseStopsListeningThenClosesPresentationsThenTheController) {
  testing::UncaughtErrors errors;
  Page page;
  Log log;
  auto states_end = page.bloc->stream().listen({}, {}, [&log] { log.push_back("states closed"); });
  auto presentations_end =
      page.bloc->presentation_events().listen({}, {}, [&log] { log.push_back("presentations closed"); });
  std::weak_ptr<TestBloc> weak = page.bloc;

  auto closed = page.bloc->close();
  // Read before any pump: the message subscription must be cancelled inside close() itself, while
  // the later steps are logged during the pump below.
  log.push_back(page.service->channel().has_listener() ? "close returned, still listening"
                                                       : "close returned, message subscription cancelled");
  closed.on_complete([&log](const async::Future<>&) { log.push_back("close done"); });
  page.bloc.reset();  // the owner does not wait for close
  testing::pump();
  EXPECT_EQ(log, (Log{"close returned, message subscription cancelled", "presentations closed", "states closed",
                      "close done"}));
  // The running close kept the controller alive after its owner let go. Once done, nothing may
  // hold it, not even the future and subscriptions still in scope.
  EXPECT_TRUE(weak.expired());

  // The service and its channel stay open; a message now reaches no one.
  EXPECT_FALSE(page.service->channel().is_closed());
  EXPECT_FALSE(page.service->channel().has_listener());
  page.service->add(presence({"Ada"}));
  testing::pump();
  EXPECT_TRUE(page.published.empty());
  EXPECT_TRUE(errors.messages().empty());
}

TEST(GuestSessionBloc, AnErrorOnTheMessageStreamIsReportedAndListeningGoesOn) {
  testing::UncaughtErrors errors;
  Page page;
  page.bloc->add(std::make_shared<GoTo>(joined({})));
  // Queued between the joined state and the presence message, all handled by one pump. Presence
  // counts only while joined, so Joined(Ada) in the log proves the message got through after the
  // error.
  page.service->add_error(std::make_exception_ptr(std::runtime_error("connection lost")));
  page.service->add(presence({"Ada"}));
  testing::pump();
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"connection lost"}));
  EXPECT_EQ(page.published, (Log{"Joined()", "Joined(Ada)"}));
}

TEST(GuestSessionBloc, AMessageReachesOnlyTheControllerOfItsOwnPage) {
  Page first, second;
  first.bloc->add(std::make_shared<GoTo>(joined({})));
  second.bloc->add(std::make_shared<GoTo>(joined({})));
  testing::pump();
  first.service->add(presence({"Ada"}));
  // No pump has run since the message was added, so the old state must still show; the streamed
  // text appears only on failure.
  EXPECT_EQ(show(first.bloc->state()), "Joined()") << "handled inside add()";
  testing::pump();
  EXPECT_EQ(show(first.bloc->state()), "Joined(Ada)");
  EXPECT_EQ(show(second.bloc->state()), "Joined()");
}

}  // namespace
}  // namespace parvola
