// Where a Unix session's instance lives: the display spelt any way, the
// runtime directory set or not, spelt several ways, too long, not private,
// full, read-only or out of inodes, a fallback directory taken by someone
// else or under a directory others could change, and an instance already
// running in a later place.
#include "framework/host/unix_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>

#include "scratch_mounts.h"

namespace parvola::host {
namespace {

const AppIdentity kIdentity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};

using testing::fill_blocks;
using testing::fill_inodes;
using testing::ScratchMount;

// A socket file at `path`: listening, as an instance's is, or left behind
// by a process that is gone. Removed with the object.
class SocketFile {
 public:
  enum class State : std::uint8_t { listening, left_behind };
  SocketFile(const QString& path, State state) : path_(QFile::encodeName(path)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(static_cast<std::size_t>(path_.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path_.constData(), std::min(sizeof(address.sun_path) - 1, std::size_t(path_.size())));
    made_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            (state == State::left_behind || ::listen(fd_, 1) == 0);
    EXPECT_TRUE(made_) << path_.constData() << ": " << std::strerror(errno);
  }
  ~SocketFile() {
    ::close(fd_);
    ::unlink(path_.constData());
  }
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;

 private:
  QByteArray path_;
  int fd_ = -1;
  bool made_ = false;
};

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
    session_.temp_dir = make("tmp", 01777);  // as /tmp is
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

  [[nodiscard]] static const FoundAddress& found(const AddressLookup& lookup) {
    static const FoundAddress none{};
    const auto* found = std::get_if<FoundAddress>(&lookup);
    EXPECT_NE(found, nullptr) << std::get<NoAddress>(lookup).reason.toStdString();
    return found ? *found : none;
  }
  [[nodiscard]] static QByteArray directory_of(const AddressLookup& lookup) {
    const auto* found = std::get_if<FoundAddress>(&lookup);
    return found ? QFile::encodeName(QFileInfo(found->address.server_name).absolutePath()) : QByteArray();
  }
  // The notice's line without the application's name, which starts it.
  [[nodiscard]] static QString notice_of(const AddressLookup& lookup) {
    const auto* found = std::get_if<FoundAddress>(&lookup);
    const QString line = found ? found->notice.value_or(QString()) : QString();
    const QString name = kIdentity.name + QStringLiteral(": ");
    EXPECT_TRUE(line.startsWith(name)) << line.toStdString();
    return line.mid(name.size());
  }
  [[nodiscard]] AddressLookup look_up() const { return address_for_session(session_, kIdentity); }

  QTemporaryDir root_;
  UnixSession session_;
};

TEST_F(SessionPlaces, TheRuntimeDirectoryHoldsTheInstanceNamedAfterTheDisplay) {
  const AddressLookup lookup = look_up();
  EXPECT_EQ(directory_of(lookup), session_.runtime_dir);
  EXPECT_EQ(QFileInfo(found(lookup).address.server_name).fileName(),
            QStringLiteral("parvola-%1.sock").arg(InstanceAddress::session_tag(":59")));
  EXPECT_EQ(found(lookup).notice, std::nullopt);

  session_.display.clear();
  EXPECT_EQ(QFileInfo(found(look_up()).address.server_name).fileName(), QStringLiteral("parvola.sock"));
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
    const AddressLookup lookup = look_up();
    EXPECT_EQ(directory_of(lookup), temp_fallback());
    EXPECT_EQ(found(lookup).notice, std::nullopt);
    names << found(lookup).address.server_name;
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
    const AddressLookup lookup = look_up();
    EXPECT_EQ(directory_of(lookup), cache_fallback());
    const QString notice = notice_of(lookup);
    EXPECT_TRUE(notice.startsWith(QFile::decodeName(temp_fallback()) + QStringLiteral(" is not a private directory")))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QFile::decodeName(cache_fallback()) + QStringLiteral(" instead")))
        << notice.toStdString();
    EXPECT_FALSE(notice.contains(u'\n'));
  }
}

TEST_F(SessionPlaces, WithNoPrivatePlaceOneWindowIsOffAndItSaysSo) {
  session_.runtime_dir = path("run-missing");
  session_.temp_dir = path("tmp-missing");
  session_.cache_dir.clear();
  const AddressLookup lookup = look_up();
  ASSERT_TRUE(std::holds_alternative<NoAddress>(lookup));
  EXPECT_EQ(std::get<NoAddress>(lookup).reason,
            QStringLiteral("no private directory is left for the instance's socket"));
}

// "…/run", "…/run/", "…/x/../run" and a link to it name one directory, so
// one session: the same address whether the instance lives there or in the
// temporary directory, whose file names carry the runtime directory.
TEST_F(SessionPlaces, OneRuntimeDirectorySpeltAnyWayIsOneSession) {
  const QByteArray run = session_.runtime_dir;
  make("elsewhere", 0700);
  ASSERT_EQ(::symlink(run.constData(), path("run-link").constData()), 0);
  const QByteArray spellings[] = {
      run + "/", run + "//", run + "/.", path("elsewhere") + "/../run", path("run-link"), path("run-link") + "/",
  };
  for (const mode_t mode : {0700, 0755}) {
    SCOPED_TRACE(mode == 0700 ? "a private runtime directory" : "a runtime directory others may enter");
    ASSERT_EQ(::chmod(run.constData(), mode), 0);
    session_.runtime_dir = run;
    const AddressLookup lookup = look_up();
    EXPECT_EQ(directory_of(lookup), mode == 0700 ? run : temp_fallback());
    for (const QByteArray& spelling : spellings) {
      session_.runtime_dir = spelling;
      EXPECT_EQ(found(look_up()).address.server_name, found(lookup).address.server_name) << spelling.constData();
    }
  }
}

// A fallback directory that someone else could rename away (and so split
// the session) is not used, and the launch says so. Each row is the
// temporary directory; the cache directory takes the instance instead.
TEST_F(SessionPlaces, AFallbackOthersCouldMoveIsNotUsedAndItSaysSo) {
  session_.runtime_dir = path("run-missing");
  const auto theirs = [this](const char* relative, mode_t mode) {
    const QByteArray made = make(relative, mode);
    if (::getuid() != 0) return QByteArray();
    EXPECT_EQ(::chown(made.constData(), testing::kOtherUser, testing::kOtherUser), 0);
    EXPECT_EQ(::chmod(made.constData(), mode), 0);  // chown drops the sticky bit on some systems
    return made;
  };
  const QByteArray open = make("open", 0777);
  const struct {
    const char* name;
    QByteArray temp_dir;  // empty: the row needs root
    QByteArray refusing;  // the directory named in the refusal; empty: the temporary directory is used
    const char* why;      // %1: that directory
  } rows[] = {
      {"open to all, not sticky", make("tmp-open", 0777), path("tmp-open"), "others may write in %1, which"},
      {"open to its group, not sticky", make("tmp-group", 0770), path("tmp-group"), "others may write in %1, which"},
      {"under a directory open to all", make("open/tmp", 0700), open, "others may write in %1, which"},
      {"open to all and sticky, as /tmp is", make("tmp-sticky", 01777), {}, ""},
      {"another user's (needs root)", theirs("tmp-theirs", 0755), path("tmp-theirs"), "%1 belongs to another user"},
      {"another user's, sticky (needs root)", theirs("tmp-theirs-sticky", 01777), path("tmp-theirs-sticky"),
       "%1 belongs to another user"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.temp_dir.isEmpty()) continue;  // not root
    session_.temp_dir = row.temp_dir;
    const AddressLookup lookup = look_up();
    if (row.refusing.isEmpty()) {
      EXPECT_EQ(directory_of(lookup), temp_fallback());
      EXPECT_EQ(found(lookup).notice, std::nullopt);
      continue;
    }
    EXPECT_EQ(directory_of(lookup), cache_fallback());
    const QString notice = notice_of(lookup);
    EXPECT_TRUE(notice.startsWith(QFile::decodeName(temp_fallback()) + QStringLiteral(" is not used: ")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QString::fromUtf8(row.why).arg(QFile::decodeName(row.refusing))))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QFile::decodeName(cache_fallback()) + QStringLiteral(" instead")))
        << notice.toStdString();
    struct stat info {};
    EXPECT_NE(::lstat(temp_fallback().constData(), &info), 0) << "made where others could move it";
  }

  // Through a link, the directory it leads to is the one judged and used.
  ASSERT_EQ(::symlink(path("tmp-sticky").constData(), path("tmp-link").constData()), 0);
  session_.temp_dir = path("tmp-link");
  EXPECT_EQ(directory_of(look_up()), path("tmp-sticky") + "/parvola-" + QByteArray::number(session_.uid));

  // With the cache directory under an open one too, no place is left.
  session_.temp_dir = path("tmp-open");
  session_.cache_dir = path("open/.cache");
  const AddressLookup none = look_up();
  ASSERT_TRUE(std::holds_alternative<NoAddress>(none));
  const QString reason = std::get<NoAddress>(none).reason;
  EXPECT_TRUE(reason.startsWith(QFile::decodeName(temp_fallback()) + QStringLiteral(" is not used: ")))
      << reason.toStdString();
  EXPECT_TRUE(
      reason.contains(QFile::decodeName(path("open/.cache/parvola-instance")) + QStringLiteral(" is not used: ")))
      << reason.toStdString();
  EXPECT_TRUE(reason.endsWith(QStringLiteral("; no private directory is left for the instance's socket")))
      << reason.toStdString();
}

// A runtime directory that cannot take the instance's lock file, socket and
// link (full, out of inodes, one inode short, read-only) sends it to the
// next place, and the launch says so. Each row is a file system mounted as
// the runtime directory.
TEST_F(SessionPlaces, ARuntimeDirectoryWithoutRoomSendsTheInstanceToTheNextPlace) {
  const struct {
    const char* name;
    QByteArray options;
    std::function<void(const QString&)> fill;
  } rows[] = {
      {"full", "size=64k,nr_inodes=64,mode=0700", [](const QString& at) { fill_blocks(at); }},
      {"out of inodes", "size=1m,nr_inodes=16,mode=0700", [](const QString& at) { fill_inodes(at); }},
      {"one inode short (two left)", "size=1m,nr_inodes=16,mode=0700", [](const QString& at) { fill_inodes(at, 2); }},
      {"read-only", {}, nullptr},
  };
  int i = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray run = make(QByteArray("run-" + QByteArray::number(i++)).constData(), 0700);
    std::string why_not;
    std::unique_ptr<ScratchMount> mount =
        row.fill ? ScratchMount::tmpfs(QFile::decodeName(run), row.options, why_not)
                 : ScratchMount::read_only_bind(QFile::decodeName(make("run-source", 0700)), QFile::decodeName(run),
                                                why_not);
    if (!mount) GTEST_SKIP() << why_not;
    if (row.fill) row.fill(QFile::decodeName(run));
    const QStringList before = QDir(QFile::decodeName(run)).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

    session_.runtime_dir = run;
    const AddressLookup lookup = look_up();
    EXPECT_EQ(directory_of(lookup), temp_fallback());
    const QString notice = notice_of(lookup);
    EXPECT_TRUE(notice.startsWith(QFile::decodeName(run) + QStringLiteral(" cannot hold the instance's files (")))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QFile::decodeName(temp_fallback()) + QStringLiteral(" instead")))
        << notice.toStdString();
    EXPECT_EQ(QDir(QFile::decodeName(run)).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before)
        << "the look left something behind";
  }
}

// An instance that started in the runtime directory is found there after
// the directory filled up or turned read-only: reaching it needs no new
// file. A launch in the middle of claiming it counts too; once neither is
// there, the next instance goes to the next place.
TEST_F(SessionPlaces, AnInstanceIsFoundInARuntimeDirectoryThatFilledUpSince) {
  std::string why_not;
  auto mount = ScratchMount::tmpfs(QFile::decodeName(session_.runtime_dir), "size=64k,nr_inodes=32,mode=0700", why_not);
  if (!mount) GTEST_SKIP() << why_not;
  const QString run = QFile::decodeName(session_.runtime_dir);
  const InstanceAddress address = found(look_up()).address;
  ASSERT_EQ(directory_of(look_up()), session_.runtime_dir);

  QLockFile claiming(address.lock_path);
  ASSERT_TRUE(claiming.tryLock(0));
  auto instance = std::make_unique<SocketFile>(address.server_name, SocketFile::State::listening);
  fill_blocks(run);
  fill_inodes(run);

  EXPECT_EQ(directory_of(look_up()), session_.runtime_dir) << "the instance listening there";
  instance.reset();
  EXPECT_EQ(directory_of(look_up()), session_.runtime_dir) << "a launch holding the lock there";
  claiming.unlock();
  const SocketFile left(address.server_name, SocketFile::State::left_behind);
  EXPECT_EQ(directory_of(look_up()), temp_fallback()) << "a socket left behind, no room for another";

  // Read-only rather than full: found as well.
  testing::unfill(run);
  ::unlink(QFile::encodeName(address.server_name).constData());
  const SocketFile again(address.server_name, SocketFile::State::listening);
  ASSERT_TRUE(mount->remount_read_only());
  EXPECT_EQ(directory_of(look_up()), session_.runtime_dir);
}

// An instance that started in the temporary directory (the runtime
// directory could not hold it then) is found there while it lives, even
// once the runtime directory could; a socket left behind there is not an
// instance.
TEST_F(SessionPlaces, AnInstanceInALaterPlaceIsFoundBeforeAnEarlierPlaceWithRoom) {
  ASSERT_EQ(::chmod(session_.runtime_dir.constData(), 0755), 0);
  const InstanceAddress later = found(look_up()).address;
  ASSERT_EQ(directory_of(look_up()), temp_fallback());
  ASSERT_EQ(::chmod(session_.runtime_dir.constData(), 0700), 0);
  {
    const SocketFile instance(later.server_name, SocketFile::State::listening);
    EXPECT_EQ(found(look_up()).address.server_name, later.server_name);
    EXPECT_EQ(found(look_up()).notice, std::nullopt);
  }
  const SocketFile left(later.server_name, SocketFile::State::left_behind);
  EXPECT_EQ(directory_of(look_up()), session_.runtime_dir);
}

}  // namespace
}  // namespace parvola::host
