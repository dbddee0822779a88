#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace parvola::host {

/// Reads the one message a launch sends to the running instance: a 4-byte
/// big-endian length, then that many bytes of payload (a link in UTF-8, or
/// nothing to ask only for the window), at most kMaxPayloadBytes. One
/// message per connection: a byte after the message makes it invalid.
/// Feed bytes as they arrive, in pieces of any size. Pure; no Qt event
/// loop, no sockets.
class MessageReader {
 public:
  static constexpr qsizetype kHeaderBytes = 4;
  static constexpr qsizetype kMaxPayloadBytes = 8 * 1024;

  enum class Status : std::uint8_t { incomplete, complete, invalid };

  /// Takes the next bytes. Once complete or invalid the status only ever
  /// moves to invalid (more bytes after the message).
  Status feed(QByteArrayView bytes);

  [[nodiscard]] Status status() const { return status_; }
  /// The payload, once complete.
  [[nodiscard]] const QByteArray& payload() const { return payload_; }
  /// Why the input is invalid, once invalid; one line.
  [[nodiscard]] const QString& error() const { return error_; }

  /// The message carrying `payload`; empty if the payload is too long.
  [[nodiscard]] static QByteArray encode(QByteArrayView payload);

 private:
  Status fail(const char* reason);

  Status status_ = Status::incomplete;
  QByteArray header_;
  qsizetype expected_ = -1;  // payload length, once the header is read
  QByteArray payload_;
  QString error_;
};

}  // namespace parvola::host
