/*
 * Checks how the arguments of a launch turn into a start route, a link to forward and a refusal
 * message. Most tests hand `from_arguments` a ready list without the program name; the last one
 * checks the step before it, which takes that list from `argc` and `argv`.
 */
#include "framework/host/launch_request.h"

#include <gtest/gtest.h>

#include <array>

namespace parvola::host {
namespace {

const AppIdentity kIdentity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};

TEST(LaunchRequest, WithoutArgumentsStartsAtHome) {
  const LaunchRequest request = LaunchRequest::from_arguments({}, kIdentity);
  EXPECT_EQ(request.route, QStringLiteral("/"));
  EXPECT_TRUE(request.link.isEmpty());
  EXPECT_TRUE(request.refusal.isEmpty());
}

TEST(LaunchRequest, OneLinkGivesItsLocationAndKeepsTheLinkToForward) {
  // The part after "//" is not dropped as a host: "space" becomes the first segment of the route,
  // and query and fragment stay. The link itself is kept byte for byte.
  const LaunchRequest request = LaunchRequest::from_arguments({"parvola://space/3f2a?x=1#top"}, kIdentity);
  EXPECT_EQ(request.route, QStringLiteral("/space/3f2a?x=1#top"));
  EXPECT_EQ(request.link, QByteArray("parvola://space/3f2a?x=1#top"));
  EXPECT_TRUE(request.refusal.isEmpty());
}

// Whatever is refused, the application still starts, at "/", with one line
// for standard error that quotes nothing of what it refused.
TEST(LaunchRequest, AnythingElseIsRefusedWithOneLineAndStartsAtHome) {
  // All rows but the empty argument carry the word "secret", which the loop looks for in the
  // message. The explicit 23 keeps the NUL and the "x" after it; without a length the array would
  // end at the NUL and hold a plain link.
  const QList<QList<QByteArray>> refused = {
      {"file:///home/me/secret.txt"},
      {"https://example.org/secret"},
      {"--platformpluginpath=/tmp/secret"},
      {"-platform", "secret"},
      {"parvola:/space/a", "parvola:/space/secret"},
      {""},
      {QByteArray("parvola:/space/secret\0x", 23)},
  };
  for (const auto& arguments : refused) {
    const LaunchRequest request = LaunchRequest::from_arguments(arguments, kIdentity);
    EXPECT_EQ(request.route, QStringLiteral("/")) << arguments.front().toStdString();
    EXPECT_TRUE(request.link.isEmpty());
    EXPECT_TRUE(request.refusal.startsWith(QLatin1String("parvola: ignoring "))) << request.refusal.toStdString();
    EXPECT_FALSE(request.refusal.contains(u'\n'));
    EXPECT_FALSE(request.refusal.contains(QLatin1String("secret"))) << request.refusal.toStdString();
  }
}

#ifndef Q_OS_WIN  // Windows reads the process's own wide command line: windows_command_line_test.cpp
TEST(LaunchRequest, ReadsTheArgumentsAfterTheProgramName) {
  std::array<char, 8> program{"parvola"};
  std::array<char, 17> link{"parvola:/space/a"};
  // With a count of 1 the link is still in `argv`, so the second check shows that the count sets
  // the end.
  std::array<char*, 3> argv{program.data(), link.data(), nullptr};
  EXPECT_EQ(LaunchRequest::command_line_arguments(2, argv.data()), (QList<QByteArray>{"parvola:/space/a"}));
  EXPECT_TRUE(LaunchRequest::command_line_arguments(1, argv.data()).isEmpty());
}
#endif

}  // namespace
}  // namespace parvola::host
