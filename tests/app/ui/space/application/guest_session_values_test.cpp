/*
 * Checks the value behaviour of the session's states, events, presentation and message: equality,
 * hash, string form and shared constants. The tables hold them through the common base pointer
 * ValuePtr, so a row can set a state against an event or a message. No controller or event loop is
 * involved; the values are built and compared directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/data/services/space_websocket_service.h"
#include "app/ui/space/application/guest_session_event.h"
#include "app/ui/space/application/guest_session_presentation.h"
#include "app/ui/space/application/guest_session_state.h"

namespace parvola {
namespace {

using ValuePtr = std::shared_ptr<const values::Value>;

ValuePtr not_joined(const char* text) { return std::make_shared<GuestSessionNotJoined>(text); }
// Makes a new object instead of returning instance(), so the row against the shared constant
// compares two separate objects.
ValuePtr joining() { return std::make_shared<GuestSessionJoining>(); }
ValuePtr joined(std::set<QString> guests) { return std::make_shared<GuestSessionJoined>(std::move(guests)); }

TEST(GuestSessionValues, EqualityFollowsKindAndProperties) {
  struct Row {
    const char* what;
    ValuePtr a, b;
    bool equal;
  };
  const Row rows[] = {
      {"empty not-joined and the shared constant", not_joined(""), GuestSessionNotJoined::empty(), true},
      {"not-joined with the same text", not_joined("Ada"), not_joined("Ada"), true},
      {"not-joined with different texts", not_joined("Ada"), not_joined("Bo"), false},
      {"joining and the shared constant", joining(), GuestSessionJoining::instance(), true},
      {"joining and the empty not-joined", joining(), not_joined(""), false},
      {"joining and an event whose property list is also empty", joining(), std::make_shared<JoinRequested>(), false},
      {"two events whose property lists are empty", std::make_shared<JoinRequested>(),
       std::make_shared<RetryRequested>(), false},
      {"not-joined and nothing", not_joined(""), nullptr, false},
      {"joined: guests by content, whatever the order", joined({"Ada", "Bo"}), joined({"Bo", "Ada"}), true},
      {"joined with other guests", joined({"Ada"}), joined({"Ada", "Bo"}), false},
      {"joined with nobody and joining", joined({}), joining(), false},
      {"names entered", std::make_shared<NameEntered>("Ada"), std::make_shared<NameEntered>("Ada"), true},
      {"presence with the same guests", std::make_shared<PresenceReceived>(std::set<QString>{"Ada"}),
       std::make_shared<PresenceReceived>(std::set<QString>{"Ada"}), true},
      {"presence event and presence message", std::make_shared<PresenceReceived>(std::set<QString>{"Ada"}),
       std::make_shared<SpacePresenceMessage>(std::set<QString>{"Ada"}), false},
      {"notices", std::make_shared<GuestSessionNotice>("Hi"), std::make_shared<GuestSessionNotice>("Hi"), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Equality is asked both ways round, so it must be symmetric. In the row with nullptr this
    // also puts the null pointer first, and the answer must be false without a dereference.
    EXPECT_EQ(values::equal(row.a, row.b), row.equal);
    EXPECT_EQ(values::equal(row.b, row.a), row.equal);
    // Equal values must hash alike, but unequal ones may collide, so nothing is asked of them. The
    // condition also keeps the null pointer in the "nothing" row from being dereferenced.
    if (row.equal) {
      EXPECT_EQ(row.a->hash(), row.b->hash());
    }
  }
}

// Properties stay out of the string form: a not-joined state with "Ada" and the empty one both
// give "GuestSessionNotJoined". Tests that need the content must read it themselves.
TEST(GuestSessionValues, StringFormIsTheKindName) {
  const std::pair<ValuePtr, std::string> rows[] = {
      {not_joined("Ada"), "GuestSessionNotJoined"},
      {GuestSessionNotJoined::empty(), "GuestSessionNotJoined"},
      {joining(), "GuestSessionJoining"},
      {joined({"Ada"}), "GuestSessionJoined"},
      {std::make_shared<NameEntered>("Ada"), "NameEntered"},
      {std::make_shared<JoinRequested>(), "JoinRequested"},
      {std::make_shared<RetryRequested>(), "RetryRequested"},
      {std::make_shared<PresenceReceived>(std::set<QString>{}), "PresenceReceived"},
      {std::make_shared<GuestSessionNotice>("Hi"), "GuestSessionNotice"},
  };
  for (const auto& [value, name] : rows) EXPECT_EQ(value->to_string(), name);
}

TEST(GuestSessionValues, SharedConstantsAreOneInstanceEach) {
  // Raw pointers are compared because two separate empty states would also be equal by value.
  EXPECT_EQ(GuestSessionNotJoined::empty().get(), GuestSessionNotJoined::empty().get());
  EXPECT_TRUE(GuestSessionNotJoined::empty()->text().isEmpty());
  EXPECT_EQ(GuestSessionJoining::instance().get(), GuestSessionJoining::instance().get());
}

}  // namespace
}  // namespace parvola
