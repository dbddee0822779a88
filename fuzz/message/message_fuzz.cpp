// Any bytes from a peer on the instance socket, arriving in pieces of any
// size (the first input byte picks the piece size).
//
// Properties: the reader completes exactly when the input is one whole
// message of at most the payload limit, with that payload; the way the bytes
// were split never changes the outcome.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "framework/host/message_reader.h"
#include "property.h"

namespace {

using parvola::host::MessageReader;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = 1 + data[0] % 16;
  const QByteArrayView input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  MessageReader split;
  for (qsizetype at = 0; at < input.size(); at += piece)
    split.feed(input.sliced(at, std::min(piece, input.size() - at)));
  MessageReader whole;
  whole.feed(input);
  check(split.status() == whole.status(), "splitting the bytes never changes the outcome");

  bool well_formed = false;
  if (input.size() >= MessageReader::kHeaderBytes) {
    const auto* h = reinterpret_cast<const std::uint8_t*>(input.data());
    const std::uint64_t length = (std::uint64_t{h[0]} << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
    well_formed = length <= MessageReader::kMaxPayloadBytes &&
                  static_cast<std::uint64_t>(input.size() - MessageReader::kHeaderBytes) == length;
  }
  check((whole.status() == MessageReader::Status::complete) == well_formed, "complete exactly for one whole message");
  if (well_formed) {
    check(whole.payload() == input.sliced(MessageReader::kHeaderBytes), "the payload is what was sent");
    check(split.payload() == whole.payload(), "the same payload however it arrived");
    check(MessageReader::encode(whole.payload()) == input, "encoding gives the message back");
  }
  if (whole.status() == MessageReader::Status::invalid) check(!whole.error().isEmpty(), "invalid input says why");
  return 0;
}
