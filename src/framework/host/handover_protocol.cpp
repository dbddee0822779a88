/*
 * Turns a launch's message into one run of bytes and back. The layout is a big-endian 32-bit body
 * length, then the body: a version byte, the 64-bit launch time and three fields, each behind a
 * 16-bit length. On the receiving side feed() gathers pieces of any size and runs parse() once the
 * body is whole. A failure is final: the reader drops what it held and ignores later bytes.
 */
#include "framework/host/handover_protocol.h"

#include <QDeadlineTimer>
#include <QtEndian>
#include <algorithm>
#include <optional>

namespace parvola::host::handover {

namespace {

// Reads the body's fields in order; any read past the end leaves it failed.
class BodyCursor {
 public:
  explicit BodyCursor(QByteArrayView body) : rest_(body) {}

  template <typename Integer>
  std::optional<Integer> integer() {
    if (rest_.size() < qsizetype{sizeof(Integer)}) return std::nullopt;
    const auto value = qFromBigEndian<Integer>(rest_.data());
    rest_ = rest_.sliced(sizeof(Integer));
    return value;
  }

  // A field of a 2-byte length and that many bytes, at most `longest`.
  std::optional<QByteArray> field(qsizetype longest) {
    const std::optional<quint16> length = integer<quint16>();
    if (!length || *length > longest || rest_.size() < *length) return std::nullopt;
    QByteArray bytes = rest_.first(*length).toByteArray();
    rest_ = rest_.sliced(*length);
    return bytes;
  }

  [[nodiscard]] bool at_end() const { return rest_.isEmpty(); }

 private:
  QByteArrayView rest_;
};

template <typename Integer>
void append(QByteArray& bytes, Integer value) {
  char big_endian[sizeof(Integer)];
  qToBigEndian(value, big_endian);
  bytes.append(big_endian, sizeof(Integer));
}

void append_field(QByteArray& bytes, const QByteArray& field) {
  // The cast would cut sizes above 65535; encode() checks the link and both activation parts
  // before they get here.
  append(bytes, static_cast<quint16>(field.size()));
  bytes.append(field);
}

}  // namespace

// A monotonic clock, so that setting the system's time cannot reorder launches; values compare
// only within one boot of one machine.
qint64 launch_time() { return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs(); }

bool acceptable_activation_part(QByteArrayView part) {
  // Bytes from 0x80 up fail either way: as signed char they are negative, as unsigned they exceed
  // 0x7F.
  return !part.isEmpty() && part.size() <= kMaxActivationPartBytes &&
         std::all_of(part.begin(), part.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

QByteArray encode(const Message& message) {
  const auto acceptable_or_none = [](const QByteArray& part) {
    return part.isEmpty() || acceptable_activation_part(part);
  };
  if (message.link.size() > kMaxLinkBytes || !acceptable_or_none(message.activation.startup_id) ||
      !acceptable_or_none(message.activation.activation_token)) {
    // Empty means refused; an encoded message has at least its length and version.
    return {};
  }
  QByteArray body;
  body.append(static_cast<char>(kVersion));
  append(body, message.launched_at);
  append_field(body, message.link);
  append_field(body, message.activation.startup_id);
  append_field(body, message.activation.activation_token);

  QByteArray whole;
  whole.reserve(kLengthBytes + body.size());
  // The length does not count itself: a 20-byte link without activation gives a body of 1 + 8 + 22
  // + 2 + 2 = 35 bytes, 39 in all.
  append(whole, static_cast<quint32>(body.size()));
  return whole.append(body);
}

MessageReader::Status MessageReader::fail(QString reason) {
  status_ = Status::invalid;
  error_ = std::move(reason);
  message_ = {};
  bytes_.clear();
  return status_;
}

MessageReader::Status MessageReader::feed(QByteArrayView bytes) {
  if (status_ == Status::invalid || bytes.isEmpty()) return status_;
  // Surplus bytes also revoke a message already complete, since fail() clears it.
  if (status_ == Status::complete) return fail(QStringLiteral("bytes after the end of the message"));

  if (body_bytes_ < 0) {
    // The length itself may arrive split: with 3 of its bytes held and 10 arriving, 1 completes it
    // and 9 go on to the body.
    const qsizetype take = std::min(kLengthBytes - bytes_.size(), bytes.size());
    bytes_.append(bytes.first(take));
    bytes = bytes.sliced(take);
    if (bytes_.size() < kLengthBytes) return status_;
    const auto length = qFromBigEndian<quint32>(bytes_.constData());
    // Checked before the reserve below, so a sender's claim cannot size the buffer beyond the
    // limit.
    if (length > quint32{kMaxBodyBytes}) {
      return fail(QStringLiteral("the message is longer than %1 bytes").arg(kMaxBodyBytes));
    }
    body_bytes_ = static_cast<qsizetype>(length);
    bytes_.reserve(kLengthBytes + body_bytes_);
  }

  const qsizetype missing = kLengthBytes + body_bytes_ - bytes_.size();
  if (bytes.size() > missing) return fail(QStringLiteral("bytes after the end of the message"));
  bytes_.append(bytes);
  if (bytes.size() < missing) return status_;
  return parse();
}

MessageReader::Status MessageReader::parse() {
  BodyCursor body(QByteArrayView(bytes_).sliced(kLengthBytes));
  const std::optional<quint8> version = body.integer<quint8>();
  // A missing version, from an empty body, compares unequal too and ends here.
  if (version != kVersion) return fail(QStringLiteral("the message is of another version"));
  const std::optional<qint64> launched_at = body.integer<qint64>();
  std::optional<QByteArray> link = body.field(kMaxLinkBytes);
  std::optional<QByteArray> startup_id = body.field(kMaxActivationPartBytes);
  std::optional<QByteArray> token = body.field(kMaxActivationPartBytes);
  // A failed read does not stop the later ones, so their values count only if all four succeeded.
  if (!launched_at || !link || !startup_id || !token) return fail(QStringLiteral("the message is malformed"));
  if (!body.at_end()) return fail(QStringLiteral("bytes after the end of the message's fields"));
  for (const QByteArray* part : {&*startup_id, &*token}) {
    if (!part->isEmpty() && !acceptable_activation_part(*part)) {
      return fail(QStringLiteral("the message's activation is not printable ASCII without spaces"));
    }
  }
  message_ = Message{*launched_at, std::move(*link), Activation{std::move(*startup_id), std::move(*token)}};
  bytes_.clear();
  status_ = Status::complete;
  return status_;
}

}  // namespace parvola::host::handover
