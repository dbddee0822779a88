/*
 * Checks how the address of an instance is derived on Windows, using a fixed user, session number
 * and temporary directory, so the expected results do not depend on who runs the test. One
 * reference address is built and checked for its form, then compared with addresses whose inputs
 * differ.
 */
#include "framework/host/instance_address.h"

#include <gtest/gtest.h>

#include <QDir>

namespace parvola::host {
namespace {

const AppIdentity kParvola{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};
const QString kUser = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001");
const QString kTemp = QStringLiteral("C:/Users/zoe/AppData/Local/Temp");

// On Windows an instance listens on a named pipe: one name for each user in
// each desktop session, the same for every launch there.
TEST(InstanceAddress, TheWindowsPipeIsBoundToTheUserAndTheSession) {
  const InstanceAddress address = InstanceAddress::for_windows_session(kParvola, kUser, 1, kTemp);
  // Computed afresh from equal inputs: a random or per-process part in the name would fail here,
  // and a later launch could not find the first.
  EXPECT_EQ(InstanceAddress::for_windows_session(kParvola, kUser, 1, kTemp).server_name, address.server_name);
  EXPECT_TRUE(address.server_name.startsWith(QStringLiteral("parvola-"))) << address.server_name.toStdString();
  EXPECT_FALSE(address.server_name.contains(u'\\'));  // a pipe's name holds no backslash
  EXPECT_EQ(address.lock_path, QDir(kTemp).filePath(address.server_name + QStringLiteral(".lock")));

  struct Row {
    const char* what;
    InstanceAddress other;
  };
  // Each row departs from the reference in session, user or application alone, so a failing row
  // tells which one the name ignores. The other user differs only in the last number, 1002 against
  // 1001.
  const Row others[] = {
      {"another session", InstanceAddress::for_windows_session(kParvola, kUser, 2, kTemp)},
      {"the services' session", InstanceAddress::for_windows_session(kParvola, kUser, 0, kTemp)},
      {"another user", InstanceAddress::for_windows_session(
                           kParvola, QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1002"), 1, kTemp)},
      {"another application",
       InstanceAddress::for_windows_session({.scheme = QStringLiteral("other"), .name = QStringLiteral("other")}, kUser,
                                            1, kTemp)},
  };
  for (const Row& row : others) {
    SCOPED_TRACE(row.what);
    EXPECT_NE(row.other.server_name, address.server_name);
    // The directory is the same in every row, so the lock paths can differ only through the file
    // name.
    EXPECT_NE(row.other.lock_path, address.lock_path);
  }
}

}  // namespace
}  // namespace parvola::host
