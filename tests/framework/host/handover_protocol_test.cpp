/*
 * Checks the message by which one launch hands its link, launch time and activation to a running
 * instance: encode() writes it, and a MessageReader takes it in pieces of any size and answers
 * incomplete, complete or invalid. The helpers body() and framed() build the same bytes by hand,
 * which gives the encoder something independent to be compared with and lets tests feed the reader
 * messages that encode() refuses to make. A reader handles a single message, so nearly every case
 * starts with a new one.
 */
#include "framework/host/handover_protocol.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace parvola::host::handover {
namespace {

using Status = MessageReader::Status;

// The body of a message, written field by field here as the comment in the
// header lays it out, so that the encoder is checked against the layout and
// not against itself.
QByteArray body(quint8 version, qint64 launched_at, const QByteArray& link, const QByteArray& startup_id,
                const QByteArray& token) {
  // One version byte, eight bytes of time, then three fields, each behind a two-byte length, all
  // numbers big-endian. With every field empty that makes 1 + 8 + 3 * 2 = 15 bytes.
  QByteArray bytes(1, static_cast<char>(version));
  char eight[8];
  qToBigEndian(launched_at, eight);
  bytes.append(eight, 8);
  for (const QByteArray* field : {&link, &startup_id, &token}) {
    char two[2];
    // The cast keeps 16 bits, so a field of 65536 bytes or more would be written with a wrong
    // length.
    qToBigEndian(static_cast<quint16>(field->size()), two);
    bytes.append(two, 2).append(*field);
  }
  return bytes;
}

// The length counts the body alone, not its own four bytes: a body of 15 bytes gives a message of
// 19.
QByteArray framed(const QByteArray& body) {
  char four[4];
  qToBigEndian(static_cast<quint32>(body.size()), four);
  return QByteArray(four, 4) + body;
}

// The eight bytes of the time all differ, so a swapped byte order or a shifted field cannot go
// unnoticed.
const Message kMessage{0x0102030405060708, "parvola://space/3f2a?x=1#top",
                       Activation{"launcher-1-host-parvola-0_TIME4242", "0f1e2d3c"}};

TEST(HandoverProtocol, EncodesTheLayoutOfItsComment) {
  EXPECT_EQ(encode(kMessage), framed(body(1, 0x0102030405060708, "parvola://space/3f2a?x=1#top",
                                          "launcher-1-host-parvola-0_TIME4242", "0f1e2d3c")));
  EXPECT_EQ(encode(Message{}), framed(body(1, 0, {}, {}, {})));
}

TEST(HandoverProtocol, ReadsAMessageFedAtOnceOrByteByByte) {
  const QByteArray message = encode(kMessage);
  MessageReader whole;
  EXPECT_EQ(whole.feed(message), Status::complete);
  EXPECT_EQ(whole.message(), kMessage);

  MessageReader pieces;
  // Stops one byte short of the end: every byte before the last, including the one that completes
  // the length, must leave the reader waiting.
  for (qsizetype i = 0; i + 1 < message.size(); ++i) {
    ASSERT_EQ(pieces.feed(message.sliced(i, 1)), Status::incomplete) << i;
  }
  EXPECT_EQ(pieces.feed(message.sliced(message.size() - 1)), Status::complete);
  EXPECT_EQ(pieces.message(), kMessage);
}

TEST(HandoverProtocol, AMessageWithoutLinkOrActivationOnlyAsksForTheWindow) {
  MessageReader reader;
  // The negative time shows that the field is read back as a signed number.
  EXPECT_EQ(reader.feed(encode(Message{-5, {}, {}})), Status::complete);
  EXPECT_TRUE(reader.message().link.isEmpty());
  EXPECT_TRUE(reader.message().activation.empty());
  EXPECT_EQ(reader.message().launched_at, -5);
}

// Every field at its longest is the longest body; a byte more is refused
// from the length alone, before any of the body arrives.
TEST(HandoverProtocol, TakesEveryFieldAtItsLimitAndNothingLonger) {
  const QByteArray part(kMaxActivationPartBytes, 'a');
  const Message longest{1, QByteArray(kMaxLinkBytes, 'l'), Activation{part, part}};
  const QByteArray message = encode(longest);
  // Ties the limit on the body to the limits on its fields; raising one of them without the other
  // breaks this line.
  ASSERT_EQ(message.size(), kLengthBytes + kMaxBodyBytes);
  MessageReader at_limit;
  EXPECT_EQ(at_limit.feed(message), Status::complete);
  EXPECT_EQ(at_limit.message(), longest);

  // The encoder reports a field over its limit by returning no bytes, so a caller has to check for
  // an empty result.
  EXPECT_TRUE(encode(Message{1, QByteArray(kMaxLinkBytes + 1, 'l'), {}}).isEmpty());
  EXPECT_TRUE(encode(Message{1, {}, Activation{part + "a", {}}}).isEmpty());
  // One byte over the limit, then two values that go wrong if the length is held in a signed
  // 32-bit number: the largest positive one, and one that would read as -1.
  for (const quint32 length : {quint32{kMaxBodyBytes + 1}, quint32{0x7FFFFFFF}, quint32{0xFFFFFFFF}}) {
    char four[4];
    qToBigEndian(length, four);
    MessageReader reader;
    EXPECT_EQ(reader.feed(QByteArray(four, 4)), Status::invalid) << length;
    EXPECT_FALSE(reader.error().isEmpty());
  }
}

// Startup ids and tokens are outside input: printable ASCII without spaces,
// bounded, or the encoder makes no message and the reader takes none.
TEST(HandoverProtocol, AnActivationPartIsPrintableAsciiWithoutSpaces) {
  // "!" and "~" are the first and last printable characters after the space, so the space and 0x7F
  // test the bytes just outside the range. The row with the NUL gives its size, as the literal
  // would otherwise end there.
  const struct {
    QByteArray part;
    bool acceptable;
  } rows[] = {
      {"gnome-shell-1234-host-parvola-0_TIME42", true},
      {"!~", true},
      {QByteArray(kMaxActivationPartBytes, 'x'), true},
      {QByteArray(kMaxActivationPartBytes + 1, 'x'), false},
      {"with space", false},
      {"tab\there", false},
      {"new\nline", false},
      {QByteArray("nul\0byte", 8), false},
      {"\x7F", false},
      {"caf\xC3\xA9", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.part.toStdString());
    EXPECT_EQ(acceptable_activation_part(row.part), row.acceptable);
    // Tries the part in each of the two fields with the other left empty, so both are known to be
    // checked.
    for (const Activation& activation : {Activation{row.part, {}}, Activation{{}, row.part}}) {
      EXPECT_EQ(encode(Message{1, "parvola:/space/a", activation}).isEmpty(), !row.acceptable);
      if (row.part.size() > kMaxActivationPartBytes) continue;  // the length alone refuses it
      MessageReader reader;
      // Built by hand, because encode() gives no bytes for a bad part and the reader's own check
      // would go untested.
      const QByteArray bytes =
          framed(body(1, 1, "parvola:/space/a", activation.startup_id, activation.activation_token));
      EXPECT_EQ(reader.feed(bytes), row.acceptable ? Status::complete : Status::invalid);
    }
  }
  // An empty part is not acceptable in itself, yet the loop above shows messages with one empty
  // field going through: empty means absent there, and is let through apart from this check.
  EXPECT_FALSE(acceptable_activation_part({}));
}

// Each row is a body that does not hold what its length promises.
TEST(HandoverProtocol, AMalformedBodyIsInvalid) {
  // 38 bytes long. The first 5 end inside the time, the first 9 end just before the link's length,
  // and without the last 2 the token announces 5 bytes but has 3.
  const QByteArray good = body(1, 7, "parvola:/space/a", "id", "token");
  const struct {
    const char* name;
    QByteArray body;
  } rows[] = {
      {"empty", {}},
      {"another version", body(2, 7, "parvola:/space/a", {}, {})},
      {"version 0", body(0, 7, "parvola:/space/a", {}, {})},
      {"cut in the time", good.first(5)},
      {"cut in a field", good.chopped(2)},
      {"a field longer than the body", good.first(9) + QByteArray("\x10\x00", 2)},
      {"a byte after the fields", good + "x"},
      {"a link over the limit", body(1, 7, QByteArray(kMaxLinkBytes + 1, 'l'), {}, {})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MessageReader reader;
    // framed() writes the true size of each damaged body, so the outer length is right and the
    // fault can only be found inside.
    EXPECT_EQ(reader.feed(framed(row.body)), Status::invalid);
    EXPECT_FALSE(reader.error().isEmpty());
    // A reader that fails must not show the fields it had read before the fault.
    EXPECT_EQ(reader.message(), Message{});
  }
}

TEST(HandoverProtocol, TruncatedInputStaysIncomplete) {
  const QByteArray message = encode(kMessage);
  // Nothing, part of the length, the whole length without a body, and all but the last byte.
  for (const qsizetype size : {qsizetype{0}, qsizetype{1}, qsizetype{3}, qsizetype{4}, message.size() - 1}) {
    MessageReader reader;
    EXPECT_EQ(reader.feed(message.first(size)), Status::incomplete) << size;
  }
}

TEST(HandoverProtocol, BytesAfterTheMessageMakeItInvalid) {
  const QByteArray message = encode(kMessage);
  MessageReader together;
  EXPECT_EQ(together.feed(message + "x"), Status::invalid);
  EXPECT_EQ(together.message(), Message{});

  MessageReader later;
  // A reader that has completed is not finished with checking: a later byte takes the message back
  // to invalid, and even a good message does not bring it back.
  ASSERT_EQ(later.feed(message), Status::complete);
  EXPECT_EQ(later.feed("x"), Status::invalid);
  EXPECT_EQ(later.feed(message), Status::invalid);  // stays invalid
}

// Arbitrary bytes never crash the reader and never give more than the limits.
TEST(HandoverProtocol, GarbageNeverGivesAnOversizedMessage) {
  // A fixed seed makes each run feed the same bytes, so a failure can be repeated. The top byte is
  // used because the low bits of such a generator repeat after short periods.
  quint32 seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<char>(seed >> 24);
  };
  for (int round = 0; round < 500; ++round) {
    MessageReader reader;
    QByteArray bytes;
    const int size = 1 + (round * 37) % 11000;
    for (int i = 0; i < size; ++i) bytes.append(next());
    // Zeros in the two high bytes bring the announced length down to 65535 at most.
    if (round % 2 == 0) bytes.replace(0, 2, QByteArray(2, '\0'));  // a plausible length now and then
    if (round % 4 == 0) bytes[4] = static_cast<char>(kVersion);
    if (reader.feed(bytes) == Status::complete) {
      EXPECT_LE(reader.message().link.size(), kMaxLinkBytes);
      // Whatever the reader accepts must encode to the very same bytes, so no message has two
      // spellings.
      EXPECT_EQ(encode(reader.message()), bytes);
    }
  }
}

// The clock orders launches across processes: it only moves forward.
TEST(HandoverProtocol, TheLaunchTimeMovesForward) {
  const qint64 first = launch_time();
  const qint64 second = launch_time();
  EXPECT_GT(first, 0);
  // Not strictly greater, since two readings this close together may be equal.
  EXPECT_GE(second, first);
}

}  // namespace
}  // namespace parvola::host::handover
