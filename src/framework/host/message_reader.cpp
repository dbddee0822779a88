/*
 * Assembles one length-prefixed message from pieces cut anywhere, and builds such a message in
 * encode(). feed() fills the header first, then the payload; expected_ below zero marks the header
 * as unfinished.
 */
#include "framework/host/message_reader.h"

#include <algorithm>

namespace parvola::host {

MessageReader::Status MessageReader::fail(const char* reason) {
  status_ = Status::invalid;
  error_ = QString::fromUtf8(reason);
  payload_.clear();
  return status_;
}

MessageReader::Status MessageReader::feed(QByteArrayView bytes) {
  if (status_ == Status::invalid || bytes.isEmpty()) return status_;
  if (status_ == Status::complete) return fail("bytes after the end of the message");

  if (expected_ < 0) {
    const qsizetype take = std::min(kHeaderBytes - header_.size(), bytes.size());
    header_.append(bytes.first(take));
    bytes = bytes.sliced(take);
    if (header_.size() < kHeaderBytes) return status_;
    std::uint32_t length = 0;
    // Most significant byte first: 00 00 01 02 gives 258. The cast to an unsigned byte keeps 0x80
    // and above from being sign-extended over the higher bits.
    for (const char byte : header_) length = (length << 8) | static_cast<std::uint8_t>(byte);
    if (length > static_cast<std::uint32_t>(kMaxPayloadBytes)) return fail("the message is longer than 8 KiB");
    expected_ = static_cast<qsizetype>(length);
    payload_.reserve(expected_);
  }

  // For a length of 0 nothing is missing, so the message is complete with the last byte of its
  // header.
  const qsizetype missing = expected_ - payload_.size();
  if (bytes.size() > missing) return fail("bytes after the end of the message");
  payload_.append(bytes);
  if (payload_.size() == expected_) status_ = Status::complete;
  return status_;
}

QByteArray MessageReader::encode(QByteArrayView payload) {
  // Empty means refused: an empty payload still gives four zero bytes.
  if (payload.size() > kMaxPayloadBytes) return {};
  const auto length = static_cast<std::uint32_t>(payload.size());
  QByteArray message;
  message.reserve(kHeaderBytes + payload.size());
  for (int shift = 24; shift >= 0; shift -= 8) message.append(static_cast<char>((length >> shift) & 0xFF));
  message.append(payload);
  return message;
}

}  // namespace parvola::host
