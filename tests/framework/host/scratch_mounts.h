#pragma once

// File systems made for one test (a tiny tmpfs, a read-only bind), filled
// to the brim, and a step taken as another user: the runtime directories a
// machine can hand the application. Linux; root only, and the tests that use
// them skip elsewhere with the reason.
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace parvola::host::testing {

/// A file system mounted at a directory for the life of the object; the
/// mount goes (lazily) with it.
class ScratchMount {
 public:
  /// A tmpfs at `at` with `options` ("size=64k,nr_inodes=16,mode=0700"), or
  /// nullptr with `why_not` set.
  static std::unique_ptr<ScratchMount> tmpfs(const QString& at, const QByteArray& options, std::string& why_not) {
    const QByteArray path = QFile::encodeName(at);
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) != 0) {
      why_not = refusal(errno, "a tmpfs");
      return nullptr;
    }
    return std::unique_ptr<ScratchMount>(new ScratchMount(path));
  }

  /// `source` again at `at`, read-only, or nullptr with `why_not` set.
  static std::unique_ptr<ScratchMount> read_only_bind(const QString& source, const QString& at, std::string& why_not) {
    const QByteArray path = QFile::encodeName(at);
    if (::mount(QFile::encodeName(source).constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
      why_not = refusal(errno, "a bind mount");
      return nullptr;
    }
    auto mount = std::unique_ptr<ScratchMount>(new ScratchMount(path));
    if (!mount->remount_read_only()) {
      why_not = refusal(errno, "a read-only bind mount");
      return nullptr;
    }
    return mount;
  }

  ~ScratchMount() { ::umount2(path_.constData(), MNT_DETACH); }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  /// Makes the mount read-only in place, with whatever is open on it.
  [[nodiscard]] bool remount_read_only() const {
    return ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  /// Makes it writable again.
  [[nodiscard]] bool remount_read_write() const {
    return ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND, nullptr) == 0;
  }

 private:
  explicit ScratchMount(QByteArray path) : path_(std::move(path)) {}

  static std::string refusal(int error, const char* what) {
    return std::string("this machine does not let the test mount ") + what + " (" + std::strerror(error) +
           "): needs root with the right to mount";
  }

  QByteArray path_;
};

/// Fills the blocks of the file system that holds `directory` with one
/// file, until it says it has no more room.
inline void fill_blocks(const QString& directory) {
  const int fd = ::open(QFile::encodeName(directory + QStringLiteral("/fill-data")).constData(),
                        O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::array<char, 4096> block{};
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

/// Takes the inodes of the file system that holds `directory` with empty
/// files, leaving `spare` of them free.
inline void fill_inodes(const QString& directory, int spare = 0) {
  const QByteArray base = QFile::encodeName(directory) + "/fill-";
  int made = 0;
  for (;; ++made) {
    const int fd = ::open((base + QByteArray::number(made)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) break;
    ::close(fd);
  }
  for (int i = 1; i <= spare && made - i >= 0; ++i) ::unlink((base + QByteArray::number(made - i)).constData());
}

/// Empties what fill_blocks() and fill_inodes() put in `directory`.
inline void unfill(const QString& directory) {
  const QByteArray base = QFile::encodeName(directory) + "/fill-";
  ::unlink((base + "data").constData());
  for (int i = 0; ::unlink((base + QByteArray::number(i)).constData()) == 0; ++i) {
  }
}

/// The user the tests act as when they need someone else: "nobody".
inline constexpr uid_t kOtherUser = 65534;

/// Renames `from` to `to` as kOtherUser, in a child process: 0, or the
/// error it met. Root only.
inline int rename_as_other_user(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls from here: the parent has threads.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
      ::_exit(255);
    }
    ::_exit(::rename(source.constData(), target.constData()) == 0 ? 0 : errno);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace parvola::host::testing
