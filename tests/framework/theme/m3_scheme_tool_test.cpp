/*
 * Checks the seed parser and the scheme writer directly, then the built program from outside.
 * parse_seed_list turns JSON text into a list of seeds or an error, and scheme_json turns seeds
 * into the role table. run_tool feeds the program on standard input and collects its exit code and
 * both output streams.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QProcess>

#include "fixtures.h"
#include "m3-scheme/scheme_json.h"
#include "m3-scheme/seed_list.h"

namespace parvola::tools {
namespace {

// The tool's output for the fixture's seeds is the fixture itself, byte for
// byte: same roles, same order, same layout.
TEST(M3SchemeTool, OutputForTheFixtureSeedsIsTheFixture) {
  QFile file(QStringLiteral(PARVOLA_M3_FIXTURES "/tonal_spot_roles.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray fixture = file.readAll();
  const QJsonObject seeds = QJsonDocument::fromJson(fixture).object();
  // Each key adds a comma and the last comma becomes the closing bracket. With no keys the text
  // would be just "]", which is not JSON, and the test would stop at the parse.
  QByteArray seed_array = "[";
  for (const QString& key : seeds.keys()) seed_array += "\"" + key.toLatin1() + "\",";
  seed_array.back() = ']';

  const SeedList list = parse_seed_list(seed_array);
  ASSERT_TRUE(list.ok()) << list.error.toStdString();
  // keys() is sorted; the fixture is in its own order, so compare as JSON first...
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(scheme_json(list.seeds))).object(), seeds);

  // ...and byte for byte in the fixture's order.
  std::vector<std::uint32_t> in_file_order;
  // Only a top-level key follows a newline, two spaces and a quote directly with 0x. From the
  // newline at `at` the key begins 4 characters on and is 10 long, as in 0xFF673AB7.
  for (qsizetype at = fixture.indexOf("\n  \"0x"); at >= 0; at = fixture.indexOf("\n  \"0x", at + 1)) {
    std::uint32_t seed = 0;
    ASSERT_TRUE(parse_seed(QString::fromLatin1(fixture.mid(at + 4, 10)), &seed));
    in_file_order.push_back(seed);
  }
  ASSERT_EQ(in_file_order.size(), static_cast<std::size_t>(seeds.size()));
  // EXPECT_TRUE on the comparison keeps a mismatch from printing both whole texts.
  EXPECT_TRUE(scheme_json(in_file_order) == fixture.toStdString());
}

TEST(M3SchemeTool, ParsesSeedsInOrderOnceEach) {
  // The third entry is the first in other letter case, so four entries give three seeds, each at
  // its first place.
  const SeedList list = parse_seed_list(R"([ "0xFF673AB7", "0x00000000", "0Xff673ab7", "0xFFFFFFFF" ])");
  ASSERT_TRUE(list.ok()) << list.error.toStdString();
  EXPECT_EQ(list.seeds, (std::vector<std::uint32_t>{0xFF673AB7, 0x00000000, 0xFFFFFFFF}));
  EXPECT_EQ(scheme_json({}), "{}\n");
}

TEST(M3SchemeTool, RefusesBadInputWithAReason) {
  struct Row {
    const char* input;
    const char* reason;
  };
  // Elements count from zero. "0x+F673AB7" has the right length of ten, so the sign must be
  // refused for itself.
  const Row rows[] = {
      {"", "not valid JSON"},
      {"[\"0xFF673AB7\"", "not valid JSON"},
      {"{\"seed\": \"0xFF673AB7\"}", "must be a JSON array"},
      {"[\"0xFF673AB7\", 4283907767]", "element 1 is a number"},
      {"[null]", "element 0 is null"},
      {"[[\"0xFF673AB7\"]]", "element 0 is an array"},
      {"[\"#673AB7\"]", "element 0 is \"#673AB7\", not a seed"},
      {"[\"0x673AB7\"]", "not a seed"},
      {"[\"0xFF673AB7 \"]", "not a seed"},
      {"[\"0x+F673AB7\"]", "not a seed"},
      {"[\"0xFF673AG7\"]", "not a seed"},
      {"[\"\\u0000\"]", "not a seed"},
  };
  for (const Row& row : rows) {
    const SeedList list = parse_seed_list(row.input);
    EXPECT_FALSE(list.ok()) << row.input;
    // A good element before the bad one is dropped too.
    EXPECT_TRUE(list.seeds.empty()) << row.input;
    EXPECT_TRUE(list.error.contains(QLatin1String(row.reason))) << row.input << " -> " << list.error.toStdString();
  }
}

// The defaults describe a failed run, so a program that never starts or never ends fails the
// checks.
struct ToolRun {
  int exit_code = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QByteArray out, err;
};

ToolRun run_tool(const QByteArray& input) {
  QProcess process;
  process.start(QStringLiteral(PARVOLA_M3_SCHEME), {});
  ToolRun run;
  if (!process.waitForStarted(30000)) return run;
  process.write(input);
  // Ends the program's input; a program reading to the end would otherwise wait out the time
  // limit.
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) {
    process.kill();
    // Waits for the killed child to end before the QProcess is destroyed.
    process.waitForFinished();
    return run;
  }
  run.exit_code = process.exitCode();
  run.status = process.exitStatus();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

// The program as a user runs it: good input gives the roles, bad input a
// message and exit code 2, never a crash.
TEST(M3SchemeTool, ProgramExitsWithTwoOnBadInput) {
  const ToolRun good = run_tool(R"(["0xFF673AB7"])");
  EXPECT_EQ(good.status, QProcess::NormalExit);
  EXPECT_EQ(good.exit_code, 0) << good.err.toStdString();
  EXPECT_TRUE(good.out.contains("\"primary\": \"0xFF68548E\"")) << good.out.left(200).toStdString();

  // The 100000 brackets try nesting deep enough to exhaust a recursive parser's stack. The last
  // input needs its length of 4, because the zero byte would otherwise end it early.
  for (const QByteArray& bad : {QByteArray(), QByteArray("not json"), QByteArray("[1, 2]"), QByteArray(100000, '['),
                                QByteArray("[\"0xFF673AB7\"] trailing"), QByteArray("\xff\xfe\x00[", 4)}) {
    const ToolRun run = run_tool(bad);
    EXPECT_EQ(run.status, QProcess::NormalExit) << bad.left(20).toStdString();
    EXPECT_EQ(run.exit_code, 2) << bad.left(20).toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith("m3-scheme: ")) << run.err.toStdString();
  }
}

}  // namespace
}  // namespace parvola::tools
