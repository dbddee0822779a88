// Windows only: the named pipe the running instance listens on, and who may
// use it. (Another user cannot be played under Wine: these check what
// decides it, the pipe's access list and the peer check's inputs.)
#include <windows.h>
// windows.h first.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include "framework/host/instance_address.h"
#include "framework/host/instance_server.h"
#include "framework/host/peer_identity.h"
#include "run_until.h"

namespace parvola::host {
namespace {

using testing::run_until;

// The current process's TOKEN_USER.
QByteArray current_token_user() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  QByteArray buffer(static_cast<qsizetype>(size), '\0');
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
  CloseHandle(token);
  return buffer;
}

PSID user_sid(QByteArray& token_user) { return reinterpret_cast<TOKEN_USER*>(token_user.data())->User.Sid; }

TEST(WindowsPipe, EveryLaunchOfTheUserInThisSessionFindsTheSamePipe) {
  const AppIdentity identity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};
  const auto first = InstanceAddress::for_current_user(identity).address;
  const auto second = InstanceAddress::for_current_user(identity).address;
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->server_name, second->server_name);
  EXPECT_EQ(QDir(first->lock_path).absolutePath(), QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                                       .absoluteFilePath(first->server_name + QStringLiteral(".lock")));
}

// The pipe belongs to this user, and its access list lets this user in and
// nobody else.
TEST(WindowsPipe, OnlyThisUserMayOpenThePipe) {
  const QString name = QStringLiteral("parvola-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  InstanceServer server(QStringLiteral("parvola"));
  ASSERT_TRUE(server.listen(name)) << server.error_string().toStdString();
  QLocalSocket client;
  client.connectToServer(name);
  ASSERT_TRUE(run_until([&] { return client.state() == QLocalSocket::ConnectedState; }));

  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(reinterpret_cast<HANDLE>(client.socketDescriptor()), SE_KERNEL_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl, nullptr,
                            &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  QByteArray token_user = current_token_user();
  ASSERT_FALSE(token_user.isEmpty());
  const PSID me = user_sid(token_user);
  EXPECT_TRUE(owner != nullptr && EqualSid(owner, me));
  ASSERT_NE(dacl, nullptr) << "a null access list lets everyone in";
  EXPECT_GE(dacl->AceCount, 1);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &entry));
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE) << "entry " << i;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), me)) << "entry " << i << " lets another in";
  }
  LocalFree(descriptor);
}

// The peer check asks the pipe for the process at its other end; anything
// that is not a connected pipe is never taken for this user.
TEST(WindowsPipe, ThePeerCheckSaysNoForAnythingButAConnectedPipe) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::wstring path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("file"))).toStdWString();
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const qintptr not_pipes[] = {reinterpret_cast<qintptr>(file), 0, -1};
  for (const qintptr handle : not_pipes) {
    SCOPED_TRACE(handle);
    EXPECT_FALSE(peer_is_current_user(handle, PeerRole::client));
    EXPECT_FALSE(peer_is_current_user(handle, PeerRole::server));
  }
  CloseHandle(file);
}

}  // namespace
}  // namespace parvola::host
