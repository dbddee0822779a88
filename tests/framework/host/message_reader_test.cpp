/*
 * Checks the framing of messages: a four-byte length, highest byte first, then the payload.
 * `encode` builds a message and `feed` takes it in pieces of any size, reporting incomplete,
 * complete or invalid. The tests go through whole, split, empty, oversized, truncated and overlong
 * input, then pseudo-random bytes.
 */
#include "framework/host/message_reader.h"

#include <gtest/gtest.h>

namespace parvola::host {
namespace {

using Status = MessageReader::Status;

// Builds the length by hand, so that `encode` is checked against something other than itself and
// lengths it refuses can still be fed. 16 gives the bytes 00 00 00 10.
QByteArray header(quint32 length) {
  QByteArray bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>((length >> shift) & 0xFF));
  return bytes;
}

TEST(MessageReader, ReadsAMessageFedAtOnceOrByteByByte) {
  const QByteArray message = MessageReader::encode("parvola:/space/a");
  EXPECT_EQ(message, header(16) + "parvola:/space/a");

  MessageReader whole;
  EXPECT_EQ(whole.feed(message), Status::complete);
  EXPECT_EQ(whole.payload(), QByteArray("parvola:/space/a"));

  MessageReader pieces;
  for (qsizetype i = 0; i + 1 < message.size(); ++i) {
    ASSERT_EQ(pieces.feed(message.sliced(i, 1)), Status::incomplete) << i;
  }
  EXPECT_EQ(pieces.feed(message.sliced(message.size() - 1)), Status::complete);
  EXPECT_EQ(pieces.payload(), QByteArray("parvola:/space/a"));
}

TEST(MessageReader, AnEmptyMessageIsComplete) {
  MessageReader reader;
  // `encode` gives four zero bytes here, not an empty array, which is its answer to a payload over
  // the limit.
  EXPECT_EQ(reader.feed(MessageReader::encode({})), Status::complete);
  EXPECT_TRUE(reader.payload().isEmpty());
}

TEST(MessageReader, TakesExactly8KiBAndRefusesMoreFromTheHeaderAlone) {
  const QByteArray largest(MessageReader::kMaxPayloadBytes, 'a');
  MessageReader at_limit;
  EXPECT_EQ(at_limit.feed(MessageReader::encode(largest)), Status::complete);
  EXPECT_EQ(at_limit.payload(), largest);

  EXPECT_TRUE(MessageReader::encode(largest + "a").isEmpty());
  // One byte over the limit, then the largest signed 32-bit value, then one that would be -1 if
  // read as signed and so slip under a plain upper bound.
  for (const quint32 length : {quint32{8 * 1024 + 1}, quint32{0x7FFFFFFF}, quint32{0xFFFFFFFF}}) {
    MessageReader reader;
    EXPECT_EQ(reader.feed(header(length)), Status::invalid) << length;  // before any payload arrives
    EXPECT_FALSE(reader.error().isEmpty());
  }
}

TEST(MessageReader, TruncatedInputStaysIncomplete) {
  const QByteArray message = MessageReader::encode("parvola:/space/a");
  // Nothing, two cuts inside the header, the header alone, and all but the last payload byte.
  for (const qsizetype size : {qsizetype{0}, qsizetype{1}, qsizetype{3}, qsizetype{4}, message.size() - 1}) {
    MessageReader reader;
    EXPECT_EQ(reader.feed(message.first(size)), Status::incomplete) << size;
    EXPECT_TRUE(reader.payload().size() < 16);
  }
}

TEST(MessageReader, BytesAfterTheMessageMakeItInvalid) {
  const QByteArray message = MessageReader::encode("parvola:/space/a");
  MessageReader together;
  EXPECT_EQ(together.feed(message + "x"), Status::invalid);
  EXPECT_TRUE(together.payload().isEmpty());

  MessageReader later;
  ASSERT_EQ(later.feed(message), Status::complete);
  EXPECT_EQ(later.feed("x"), Status::invalid);
  EXPECT_EQ(later.feed(message), Status::invalid);  // stays invalid
}

// Arbitrary bytes never crash the reader and never give more than 8 KiB.
TEST(MessageReader, GarbageNeverGivesAnOversizedPayload) {
  quint32 seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps, and the fixed seed gives the same bytes on every run, so a
    // failure can be repeated.
    seed = seed * 1664525U + 1013904223U;
    return static_cast<char>(seed >> 24);
  };
  for (int round = 0; round < 500; ++round) {
    MessageReader reader;
    QByteArray bytes;
    // Sizes climb by 37 a round from 1 to 8992, past the 8196 bytes of the largest message, then
    // start over at 29 in round 244.
    const int size = 1 + (round * 37) % 9000;
    for (int i = 0; i < size; ++i) bytes.append(next());
    if (round % 2 == 0) bytes.replace(0, 2, QByteArray(2, '\0'));  // a plausible length now and then
    const Status status = reader.feed(bytes);
    if (status == Status::complete) {
      EXPECT_LE(reader.payload().size(), MessageReader::kMaxPayloadBytes);
      // Encoding the payload again must give back the input, so a complete message has neither
      // lost bytes nor hidden extra ones.
      EXPECT_EQ(MessageReader::encode(reader.payload()), bytes);
    }
  }
}

}  // namespace
}  // namespace parvola::host
