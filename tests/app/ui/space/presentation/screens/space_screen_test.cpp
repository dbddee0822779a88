// The space page on its own: the title, the body chosen by the state's
// kind, the shared bodies and the spinner that keeps running, under a
// provider of a guest session controller.
#include "app/ui/space/presentation/screens/space_screen.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "app/data/services/space_websocket_service_impl.h"
#include "app/ui/space/application/guest_session_bloc.h"
#include "framework/ui/center.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/provider.h"
#include "framework/ui/state_builder.h"
#include "framework/ui/text.h"
#include "framework/ui/top_bar.h"
#include "testing/pump.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

namespace parvola {
namespace {

using StatePtr = std::shared_ptr<const GuestSessionState>;
using ui::ProgressIndicatorTestAccess;
using ui::ProgressIndicatorWidget;

// Nothing in the session leads to the joined state yet, so the test
// controller takes a state directly (GoTo), or hands out the emitter of one
// invocation to emit through later (Hold). It counts its closes.
class GoTo final : public values::Kind<GoTo, GuestSessionEvent, "GoTo"> {
 public:
  explicit GoTo(StatePtr state) : state(std::move(state)) {}
  StatePtr state;
};
class Hold final : public values::Kind<Hold, GuestSessionEvent, "Hold"> {};

class TestBloc final : public GuestSessionBloc {
 public:
  using GuestSessionBloc::GuestSessionBloc;
  static std::shared_ptr<TestBloc> make() {
    auto bloc =
        std::make_shared<TestBloc>(std::make_shared<SpaceWebSocketServiceImpl>(SpaceWebSocketServiceImpl::Channel{}));
    bloc->on<GoTo>([](const GoTo& e, StateEmitter& emit) { emit(e.state); });
    bloc->on<Hold>([raw = bloc.get()](const Hold&, StateEmitter& emit) { raw->held.emplace(emit); });
    return bloc;
  }
  async::Future<> close() override {
    ++closes;
    return GuestSessionBloc::close();
  }
  int closes = 0;
  std::optional<StateEmitter> held;
};

// A state kind the screen knows nothing of.
class Elsewhere final : public values::Kind<Elsewhere, GuestSessionState, "Elsewhere"> {};

StatePtr joined(std::set<QString> guests = {}) { return std::make_shared<const GuestSessionJoined>(std::move(guests)); }

struct SpaceScreenTest : ::testing::Test {
  std::shared_ptr<TestBloc> bloc;
  int created = 0;

  ui::ComponentPtr page(const QString& uuid) {
    return ui::provider<GuestSessionBloc>(
        [this](ui::BuildContext&) {
          ++created;
          bloc = TestBloc::make();
          return bloc;
        },
        std::make_shared<const SpaceScreen>(uuid));
  }

  // The body the state builder hands the tree now.
  static ui::ComponentPtr body(const testing::UiTester& tester) {
    const auto builders = tester.elements_of<ui::StateBuilder<GuestSessionBloc, GuestSessionState>>();
    if (builders.size() != 1) return nullptr;
    const auto centres = tester.elements_of<ui::Center>();
    return centres.size() == 1 ? centres[0]->component() : nullptr;
  }

  void send(testing::UiTester& tester, std::shared_ptr<const GuestSessionEvent> event) {
    bloc->add(std::move(event));
    tester.pump();
  }

  void TearDown() override {
    bloc.reset();
    testing::pump();
    EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);
  }
};

TEST_F(SpaceScreenTest, TheTitleIsTheLiteralFollowedByTheUuidUnchanged) {
  for (const QString& uuid : {QString("abc"), QString("a b"), QString("3f2a9c1e-0b7d-4e55-9a61-2c8d7e4f1b00"),
                              QString(" x/%20?#&\u00e9\u2603 ")}) {
    testing::UiTester tester(page(uuid));
    tester.pump();
    ASSERT_EQ(tester.elements_of<ui::TopBar>().size(), 1u);
    QStringList texts;
    for (const auto* element : tester.elements_of<ui::Text>()) {
      texts << static_cast<const ui::Text&>(*element->component()).text();
    }
    EXPECT_EQ(texts, QStringList{"Space: " + uuid});  // the title, and no other text while waiting
    EXPECT_NE(tester.find_text("Space: " + uuid), nullptr) << uuid.toStdString();
  }
}

TEST_F(SpaceScreenTest, BuildMakesAFrameWithOnlyTheTitleBarAndAStateBuilder) {
  testing::UiTester tester(page("abc"));
  const auto screens = tester.elements_of<SpaceScreen>();
  ASSERT_EQ(screens.size(), 1u);
  const SpaceScreen& screen = static_cast<const SpaceScreen&>(*screens[0]->component());
  EXPECT_EQ(screen.spaceUuid(), "abc");
  const auto built = screen.build(*screens[0]);
  const auto* frame = dynamic_cast<const ui::PageFrame*>(built.get());
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(dynamic_cast<const ui::TopBar*>(frame->top_bar().get()), nullptr);
  const auto* builder = dynamic_cast<const ui::StateBuilder<GuestSessionBloc, GuestSessionState>*>(frame->body().get());
  ASSERT_NE(builder, nullptr);
  // The body selection is the one plain function, the same for every screen.
  const auto* selection = builder->builder().target<ui::ComponentPtr (*)(ui::BuildContext&, const StatePtr&)>();
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(*selection, &space_body);
  // A second build is a new page whose parts are new too.
  const auto again = screen.build(*screens[0]);
  EXPECT_NE(again, built);
}

TEST_F(SpaceScreenTest, TheBodyDependsOnTheStatesKindAloneAndIsAlwaysTheSharedObject) {
  testing::UiTester tester(page("abc"));
  ui::BuildContext& context = *tester.elements_of<SpaceScreen>().front();
  ASSERT_NE(joined_body(), waiting_body());
  EXPECT_EQ(joined_body(), joined_body());
  EXPECT_EQ(waiting_body(), waiting_body());
  const struct {
    StatePtr state;
    bool joined;
  } rows[] = {
      {GuestSessionNotJoined::empty(), false},
      {std::make_shared<const GuestSessionNotJoined>("Ada"), false},
      {GuestSessionJoining::instance(), false},
      {joined(), true},
      {joined({"Ada", "Bo"}), true},
      {std::make_shared<const Elsewhere>(), false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(space_body(context, row.state), row.joined ? joined_body() : waiting_body()) << row.state->to_string();
  }
  // What the bodies are: the centred text and the centred spinner.
  const auto& text = static_cast<const ui::Center&>(*joined_body()).child();
  ASSERT_NE(dynamic_cast<const ui::Text*>(text.get()), nullptr);
  EXPECT_EQ(static_cast<const ui::Text&>(*text).text(), "No guests yet");
  EXPECT_NE(dynamic_cast<const ui::ProgressIndicator*>(static_cast<const ui::Center&>(*waiting_body()).child().get()),
            nullptr);
}

TEST_F(SpaceScreenTest, TheFirstFrameAlreadyWaits) {
  // Mounted, not pumped: the first build made the controller and shows its
  // state.
  testing::UiTester tester(page("abc"));
  EXPECT_EQ(created, 1);
  EXPECT_EQ(body(tester), waiting_body());
  EXPECT_EQ(tester.widgets<ProgressIndicatorWidget>().size(), 1u);
  EXPECT_EQ(tester.find_text("No guests yet"), nullptr);
}

TEST_F(SpaceScreenTest, TheBodyFollowsTheControllerWithTheSpinnerKeptAcrossWaitingStates) {
  testing::UiTester tester(page("abc"));
  tester.pump();
  QPointer<ProgressIndicatorWidget> spinner = tester.widgets<ProgressIndicatorWidget>().front();
  ASSERT_TRUE(spinner->running());
  qint64 shown = spinner->animation_time();

  // Waiting to waiting: not joined, joining, back to not joined (a retry),
  // and a retry that is not published. The same spinner goes on.
  for (const auto& event : std::vector<std::shared_ptr<const GuestSessionEvent>>{
           std::make_shared<const JoinRequested>(), std::make_shared<const RetryRequested>(),
           std::make_shared<const RetryRequested>(), std::make_shared<const NameEntered>("Ada")}) {
    send(tester, event);
    ASSERT_FALSE(spinner.isNull()) << event->to_string();
    EXPECT_EQ(tester.widgets<ProgressIndicatorWidget>(), std::vector<ProgressIndicatorWidget*>{spinner.data()});
    EXPECT_TRUE(spinner->running());
    EXPECT_GE(spinner->animation_time(), shown) << "restarted on " << event->to_string();
    shown = spinner->animation_time();
    EXPECT_EQ(body(tester), waiting_body());
  }
  EXPECT_EQ(bloc->state()->to_string(), "GuestSessionNotJoined");

  // Joined: the text, no spinner; still joined with other guests: the same
  // text object.
  send(tester, std::make_shared<const GoTo>(joined()));
  EXPECT_NE(tester.find_text("No guests yet"), nullptr);
  EXPECT_TRUE(tester.widgets<ProgressIndicatorWidget>().empty());
  EXPECT_TRUE(spinner.isNull());
  EXPECT_EQ(body(tester), joined_body());
  QPointer<QLabel> label = tester.find_text("No guests yet");
  send(tester, std::make_shared<const PresenceReceived>(std::set<QString>{"Ada"}));
  EXPECT_EQ(bloc->state()->to_string(), "GuestSessionJoined");
  EXPECT_EQ(tester.find_text("No guests yet"), label.data());
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);

  // A retry brings the spinner back; a state of another kind waits too.
  send(tester, std::make_shared<const RetryRequested>());
  EXPECT_EQ(tester.find_text("No guests yet"), nullptr);
  ASSERT_EQ(tester.widgets<ProgressIndicatorWidget>().size(), 1u);
  EXPECT_TRUE(tester.widgets<ProgressIndicatorWidget>().front()->running());
  EXPECT_EQ(body(tester), waiting_body());
  send(tester, std::make_shared<const GoTo>(std::make_shared<const Elsewhere>()));
  EXPECT_EQ(body(tester), waiting_body());
  EXPECT_EQ(tester.find_text("No guests yet"), nullptr);
}

TEST_F(SpaceScreenTest, OnlyTheBodyIsRebuiltOnAState) {
  testing::UiTester tester(page("abc"));
  tester.pump();
  const auto screen = tester.elements_of<SpaceScreen>().front();
  const auto frame = tester.elements_of<ui::PageFrame>().front()->component();
  const auto bar = tester.elements_of<ui::TopBar>().front()->component();
  send(tester, std::make_shared<const JoinRequested>());
  send(tester, std::make_shared<const GoTo>(joined()));
  EXPECT_EQ(tester.elements_of<SpaceScreen>().front(), screen);
  EXPECT_EQ(tester.elements_of<ui::PageFrame>().front()->component(), frame);
  EXPECT_EQ(tester.elements_of<ui::TopBar>().front()->component(), bar);
}

TEST_F(SpaceScreenTest, ANewScreenAboveTheSameProviderChangesTheTitleAndKeepsTheController) {
  testing::UiTester tester(page("abc"));
  tester.pump();
  const auto first = bloc;
  send(tester, std::make_shared<const JoinRequested>());
  QPointer<ProgressIndicatorWidget> spinner = tester.widgets<ProgressIndicatorWidget>().front();
  tester.set_root(page("def"));
  tester.pump();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(bloc, first);
  EXPECT_EQ(first->closes, 0);
  EXPECT_NE(tester.find_text("Space: def"), nullptr);
  EXPECT_EQ(tester.find_text("Space: abc"), nullptr);
  EXPECT_EQ(tester.widgets<ProgressIndicatorWidget>().front(), spinner.data());
  EXPECT_EQ(bloc->state(), GuestSessionJoining::instance());
}

TEST_F(SpaceScreenTest, LeavingStartsOneCloseWithoutWaitingAndLaterStatesChangeNothing) {
  testing::UncaughtErrors errors;
  testing::UiTester tester(page("abc"));
  tester.pump();
  send(tester, std::make_shared<const Hold>());
  ASSERT_TRUE(bloc->held);
  const auto& service = static_cast<const SpaceWebSocketServiceImpl&>(bloc->service());
  EXPECT_EQ(service.channel().listener_count(), 1u);
  const std::weak_ptr<TestBloc> watched = bloc;
  const auto emitter = *bloc->held;
  bloc.reset();

  tester.unmount();
  // Removal returned with the close begun, not finished: the controller no
  // longer listens to its service, and is not closed yet.
  const auto alive = watched.lock();
  ASSERT_TRUE(alive);
  EXPECT_EQ(alive->closes, 1);
  EXPECT_FALSE(alive->is_closed());
  EXPECT_EQ(service.channel().listener_count(), 0u);

  // A state published now reaches no builder.
  emitter(joined());
  EXPECT_EQ(alive->state()->to_string(), "GuestSessionJoined");
  tester.pump();
  EXPECT_TRUE(alive->is_closed());
  EXPECT_EQ(alive->closes, 1);
  EXPECT_FALSE(service.channel().is_closed());
  emitter(GuestSessionNotJoined::empty());  // ignored: closed
  EXPECT_EQ(alive->state()->to_string(), "GuestSessionJoined");
  tester.pump();
  EXPECT_TRUE(tester.widgets<QLabel>().empty());
  EXPECT_TRUE(errors.messages().empty());
}

}  // namespace
}  // namespace parvola
