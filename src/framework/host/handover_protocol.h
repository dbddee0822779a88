#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

#include "framework/host/activation.h"
#include "framework/host/direct_link.h"

/// The hand-over protocol: how a later launch gives its link to the running
/// instance, over a local socket (a named pipe on Windows). One connection
/// carries one hand-over:
///
///   launch                                 instance
///   connects, checks the instance's        accepts, checks the launch's user
///   user (and on Windows lets it come      (both asked of the kernel)
///   to the front)
///   message ─────────────────────────────▶ reads it whole (MessageReader)
///           ◀──────────────────── refused  the link is refused; the launch
///                                          hangs up and exits with 1
///           ◀────────────────────── ready  the message is good; nothing is
///                                          acted on yet
///   confirm ─────────────────────────────▶ acts on it: pushes the link's
///                                          location, brings the window forward
///           ◀────────────────────── shown  its page is on show (or it asked
///                                          only for the window)
///           ◀─────────────────── outdated  a link clicked later is on show,
///                                          and stays
///   hangs up
///
/// - The instance acts only on a confirmed message, so a launch that gave up
///   before confirming (its patience ran out, it was killed) leaves nothing
///   behind.
/// - The launch counts its link delivered only on the last answer, which the
///   instance sends once it has acted. An instance that no longer takes links
///   (another took its address, its window is closing) hangs up unanswered
///   instead, even after "ready", and so does one killed on the way: the
///   launch asks again and reaches whatever serves the address by then.
/// - The launch hangs up first, once it has its last answer: a named pipe
///   drops what is unread when its server end closes. The instance hangs up
///   first only on a peer it drops (garbled, too slow, of another user).
/// - Each answer is a sign of life: the launch's patience starts again from
///   it. A hang-up without an answer means busy or going away: ask again. No
///   answer within the patience: the instance is stuck, and the launch takes
///   its address over if it still leads there.
/// - A link older than the one on show is not shown (outdated): the launch's
///   time orders clicks, whatever order their hand-overs arrive in.
///
/// The message: a 4-byte length, then that many bytes of body, at most
/// kMaxBodyBytes. The body, all integers big-endian:
///
///   version       1 byte, kVersion
///   launched_at   8 bytes, signed: when the launch started, in nanoseconds
///                 of the system-wide monotonic clock (launch_time())
///   link          2-byte length, then the link as received, in UTF-8; empty
///                 to ask only for the window
///   startup id    2-byte length, then Activation::startup_id
///   token         2-byte length, then Activation::activation_token
///
/// Nothing may follow the body. A message is checked here for its shape and
/// bounds (and each activation part for acceptable_activation_part()); the
/// link itself is for location_from_link() to judge.
namespace parvola::host::handover {

inline constexpr std::uint8_t kVersion = 1;
/// The longest startup id or activation token, in bytes.
inline constexpr qsizetype kMaxActivationPartBytes = 512;
inline constexpr qsizetype kLengthBytes = 4;
/// The longest body: every field at its longest.
inline constexpr qsizetype kMaxBodyBytes = 1 + 8 + (2 + kMaxLinkBytes) + 2 * (2 + kMaxActivationPartBytes);

/// The instance's answers, one byte each.
enum class Answer : char {
  ready = 0x06,
  refused = 0x15,
  shown = 0x11,
  outdated = 0x12,
};
/// The launch's one byte after "ready".
inline constexpr char kConfirm = 0x04;

/// What a launch hands over.
struct Message {
  /// When the launch started (launch_time()).
  qint64 launched_at = 0;
  /// The link as received, in UTF-8; empty to ask only for the window.
  QByteArray link;
  /// The launcher's right to bring a window to the front.
  Activation activation;

  friend bool operator==(const Message&, const Message&) = default;
};

/// Now, in nanoseconds of a monotonic clock that every process of the
/// machine shares (CLOCK_MONOTONIC, QueryPerformanceCounter), so that
/// launches can be ordered by it.
[[nodiscard]] qint64 launch_time();

/// Whether `part` may be a startup id or an activation token: 1 to
/// kMaxActivationPartBytes bytes of printable ASCII without spaces, as the
/// startup-notification and xdg-activation conventions have them. Pure.
[[nodiscard]] bool acceptable_activation_part(QByteArrayView part);

/// The whole message, length first; empty when a field is out of bounds or
/// an activation part is not acceptable.
[[nodiscard]] QByteArray encode(const Message& message);

/// Reads one message as its bytes arrive, in pieces of any size. One message
/// per connection: a byte after it makes it invalid. Pure; no event loop, no
/// sockets.
class MessageReader {
 public:
  enum class Status : std::uint8_t { incomplete, complete, invalid };

  /// Takes the next bytes. Once complete or invalid the status only ever
  /// moves to invalid (more bytes after the message).
  Status feed(QByteArrayView bytes);

  [[nodiscard]] Status status() const { return status_; }
  /// The message, once complete.
  [[nodiscard]] const Message& message() const { return message_; }
  /// Why the input is invalid, once invalid; one line that quotes nothing
  /// received.
  [[nodiscard]] const QString& error() const { return error_; }

 private:
  Status fail(QString reason);
  Status parse();

  Status status_ = Status::incomplete;
  QByteArray bytes_;           // the length, then the body as it arrives
  qsizetype body_bytes_ = -1;  // once the length is read
  Message message_;
  QString error_;
};

}  // namespace parvola::host::handover
