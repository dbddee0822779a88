// Where a Unix session's instance lives: the display spelt any way, the
// runtime directory set or not, too long, or not private, and a fallback
// directory taken by someone else.
#include "framework/host/unix_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace parvola::host {
namespace {

const AppIdentity kIdentity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};

TEST(UnixSession, OneDisplaySpeltAnyWayIsOneSession) {
  const struct {
    const char* wayland;
    const char* x;
    const char* key;
  } rows[] = {
      {"", ":59", ":59"},
      {"", ":59.0", ":59"},
      {"", ":59.3", ":59"},
      {"", "unix:59", ":59"},
      {"", "unix:59.0", ":59"},
      {"", "unix/:59", ":59"},
      {"", "local/:59", ":59"},
      {"", ":059", ":59"},
      {"", ":0", ":0"},
      {"", "localhost:10.0", "localhost:10"},
      {"", "LocalHost:10", "localhost:10"},
      {"", "tcp/example.org:1.0", "example.org:1"},
      {"", "", ""},
      // Not an X display name: kept as it is.
      {"", ":x", ":x"},
      {"", "59", "59"},
      {"", ":59.x", ":59.x"},
      // Wayland first; its socket's name, wherever it is given from.
      {"wayland-0", ":0", "wayland:wayland-0"},
      {"/run/user/1000/wayland-0", "", "wayland:wayland-0"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(UnixSession::display_key(row.wayland, row.x), QByteArray(row.key)) << row.wayland << " " << row.x;
  }
}

TEST(UnixSession, WithoutXdgRuntimeDirTheSessionIsTheUsersRuntimeDirectory) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray standard = "/run/user/" + QByteArray::number(static_cast<qulonglong>(::getuid()));
  qunsetenv("XDG_RUNTIME_DIR");
  const UnixSession unset = UnixSession::of_process();
  qputenv("XDG_RUNTIME_DIR", standard);
  const UnixSession set = UnixSession::of_process();
  qputenv("XDG_RUNTIME_DIR", saved);
  EXPECT_EQ(unset.runtime_dir, standard);
  EXPECT_EQ(set.runtime_dir, unset.runtime_dir);
}

// A private directory tree standing in for the machine: a runtime
// directory, a temporary directory and a cache directory.
class SessionPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    session_.runtime_dir = make("run", 0700);
    session_.temp_dir = make("tmp", 0777);
    session_.cache_dir = path("home/.cache");
    session_.display = ":59";
    session_.host_name = "machine";
    session_.uid = ::getuid();
  }

  [[nodiscard]] QByteArray path(const char* relative) const {
    return QFile::encodeName(QDir(root_.path()).filePath(QString::fromLatin1(relative)));
  }
  QByteArray make(const char* relative, mode_t mode) {
    const QByteArray made = path(relative);
    EXPECT_TRUE(QDir().mkpath(QFile::decodeName(made)));
    EXPECT_EQ(::chmod(made.constData(), mode), 0);
    return made;
  }
  [[nodiscard]] QByteArray temp_fallback() const {
    return session_.temp_dir + "/parvola-" + QByteArray::number(session_.uid);
  }
  [[nodiscard]] QByteArray cache_fallback() const { return session_.cache_dir + "/parvola-instance"; }

  [[nodiscard]] static QByteArray directory_of(const AddressLookup& lookup) {
    return lookup.address ? QFile::encodeName(QFileInfo(lookup.address->server_name).absolutePath()) : QByteArray();
  }

  QTemporaryDir root_;
  UnixSession session_;
};

TEST_F(SessionPlaces, TheRuntimeDirectoryHoldsTheInstanceNamedAfterTheDisplay) {
  const AddressLookup lookup = address_for_session(session_, kIdentity);
  ASSERT_TRUE(lookup.address);
  EXPECT_EQ(directory_of(lookup), session_.runtime_dir);
  EXPECT_EQ(QFileInfo(lookup.address->server_name).fileName(),
            QStringLiteral("parvola-%1.sock").arg(InstanceAddress::session_tag(":59")));
  EXPECT_TRUE(lookup.notice.isEmpty());

  session_.display.clear();
  EXPECT_EQ(QFileInfo(address_for_session(session_, kIdentity).address->server_name).fileName(),
            QStringLiteral("parvola.sock"));
}

// Each row is a runtime directory that cannot hold the instance: the
// instance goes to the private directory in the temporary directory,
// silently, under a name that keeps this session apart from others there.
TEST_F(SessionPlaces, AnUnusableRuntimeDirectoryFallsBackToThePrivateTemporaryDirectory) {
  const struct {
    const char* name;
    QByteArray runtime_dir;
  } rows[] = {
      {"too long for a socket path", make("run/a-directory-name-long-enough-to-leave-no-room-for-the-socket-files"
                                          "-of-the-instance-inside-it",
                                          0700)},
      {"others may enter", make("run-open", 0755)},
      {"missing", path("run-missing")},
      {"relative", "run"},
  };
  QStringList names;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    session_.runtime_dir = row.runtime_dir;
    const AddressLookup lookup = address_for_session(session_, kIdentity);
    ASSERT_TRUE(lookup.address);
    EXPECT_EQ(directory_of(lookup), temp_fallback());
    EXPECT_TRUE(lookup.notice.isEmpty()) << lookup.notice.toStdString();
    names << lookup.address->server_name;
    struct stat info {};
    ASSERT_EQ(::lstat(temp_fallback().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  names.removeDuplicates();
  EXPECT_EQ(names.size(), 4) << "sessions with different runtime directories share an address";
}

// Another user made the directory in /tmp first (or put a link there): the
// instance moves to the user's cache directory, and says so.
TEST_F(SessionPlaces, ATakenTemporaryDirectoryFallsBackToTheCacheDirectoryWithANotice) {
  session_.runtime_dir = path("run-missing");
  const QByteArray elsewhere = make("elsewhere", 0700);
  const struct {
    const char* name;
    std::function<bool()> take;
  } rows[] = {
      {"a link to a directory of the user's",
       [&] { return ::symlink(elsewhere.constData(), temp_fallback().constData()) == 0; }},
      {"a directory open to others", [&] { return ::mkdir(temp_fallback().constData(), 0777) == 0; }},
      {"a file", [&] { return QFile(QFile::decodeName(temp_fallback())).open(QIODevice::WriteOnly); }},
      {"another user's directory (needs root)",
       [&] {
         return ::getuid() == 0 && ::mkdir(temp_fallback().constData(), 0700) == 0 &&
                ::chown(temp_fallback().constData(), 65534, 65534) == 0;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ::unlink(temp_fallback().constData());
    ::rmdir(temp_fallback().constData());
    if (!row.take()) {
      ASSERT_TRUE(std::string(row.name).find("needs root") != std::string::npos);
      continue;
    }
    const AddressLookup lookup = address_for_session(session_, kIdentity);
    ASSERT_TRUE(lookup.address);
    EXPECT_EQ(directory_of(lookup), cache_fallback());
    EXPECT_TRUE(lookup.notice.startsWith(QStringLiteral("parvola: ") + QFile::decodeName(temp_fallback())))
        << lookup.notice.toStdString();
    EXPECT_TRUE(lookup.notice.contains(QFile::decodeName(cache_fallback()))) << lookup.notice.toStdString();
    EXPECT_FALSE(lookup.notice.contains(u'\n'));
  }
}

TEST_F(SessionPlaces, WithNoPrivatePlaceOneWindowIsOffAndItSaysSo) {
  session_.runtime_dir = path("run-missing");
  session_.temp_dir = path("tmp-missing");
  session_.cache_dir.clear();
  const AddressLookup lookup = address_for_session(session_, kIdentity);
  EXPECT_FALSE(lookup.address);
  EXPECT_TRUE(lookup.notice.startsWith(QStringLiteral("parvola: one window per session is off: ")))
      << lookup.notice.toStdString();
  EXPECT_TRUE(lookup.notice.endsWith(QStringLiteral("this window runs on its own"))) << lookup.notice.toStdString();
}

}  // namespace
}  // namespace parvola::host
