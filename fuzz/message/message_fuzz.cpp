// Any bytes from a peer on the instance socket, arriving in pieces of any
// size (the first input byte picks the piece size).
//
// Properties: the reader completes exactly when the input is one whole
// message of the layout in handover_protocol.h (read here on its own, byte
// by byte), with that message's fields; the way the bytes were split never
// changes the outcome; a complete message encodes back to the input.
#include <QByteArray>
#include <cstdint>
#include <optional>

#include "framework/host/handover_protocol.h"
#include "property.h"

namespace {

namespace handover = parvola::host::handover;

// The input read by the layout, independently of the reader: the message
// when it is exactly one well-formed message, else nothing.
std::optional<handover::Message> by_the_layout(QByteArrayView input) {
  qsizetype at = 0;
  const auto take = [&](qsizetype bytes) -> std::optional<std::uint64_t> {
    if (input.size() - at < bytes) return std::nullopt;
    std::uint64_t value = 0;
    for (qsizetype i = 0; i < bytes; ++i) value = (value << 8) | static_cast<std::uint8_t>(input[at + i]);
    at += bytes;
    return value;
  };
  const auto field = [&](qsizetype longest) -> std::optional<QByteArray> {
    const std::optional<std::uint64_t> length = take(2);
    if (!length || *length > static_cast<std::uint64_t>(longest) ||
        input.size() - at < static_cast<qsizetype>(*length)) {
      return std::nullopt;
    }
    QByteArray bytes = input.sliced(at, static_cast<qsizetype>(*length)).toByteArray();
    at += static_cast<qsizetype>(*length);
    return bytes;
  };
  const auto printable = [](const QByteArray& part) {
    for (const char c : part) {
      if (c <= ' ' || c >= 0x7F) return false;
    }
    return true;
  };

  const std::optional<std::uint64_t> body = take(4);
  if (!body || *body > static_cast<std::uint64_t>(handover::kMaxBodyBytes) ||
      static_cast<std::uint64_t>(input.size() - 4) != *body) {
    return std::nullopt;
  }
  if (take(1) != std::optional<std::uint64_t>(1)) return std::nullopt;
  const std::optional<std::uint64_t> time = take(8);
  std::optional<QByteArray> link = field(8 * 1024);
  std::optional<QByteArray> startup_id = field(512);
  std::optional<QByteArray> token = field(512);
  if (!time || !link || !startup_id || !token || at != input.size()) return std::nullopt;
  if (!printable(*startup_id) || !printable(*token)) return std::nullopt;
  return handover::Message{static_cast<qint64>(*time), *link, {*startup_id, *token}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = 1 + data[0] % 16;
  const QByteArrayView input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  handover::MessageReader split;
  for (qsizetype at = 0; at < input.size(); at += piece)
    split.feed(input.sliced(at, std::min(piece, input.size() - at)));
  handover::MessageReader whole;
  whole.feed(input);
  check(split.status() == whole.status(), "splitting the bytes never changes the outcome");

  const std::optional<handover::Message> expected = by_the_layout(input);
  check((whole.status() == handover::MessageReader::Status::complete) == expected.has_value(),
        "complete exactly for one whole message of the layout");
  if (expected) {
    check(whole.message() == *expected, "the message is what was sent");
    check(split.message() == whole.message(), "the same message however it arrived");
    check(handover::encode(whole.message()) == input, "encoding gives the message back");
  }
  if (whole.status() == handover::MessageReader::Status::invalid)
    check(!whole.error().isEmpty(), "invalid input says why");
  return 0;
}
