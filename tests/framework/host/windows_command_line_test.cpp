// Windows hands a program its command line as one wide string; the arguments
// are what CommandLineToArgvW makes of it. These launch a probe with command
// lines as the shell (from the registered "<exe>" "%1"), a browser or a user
// would write them, and compare the arguments it read, byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace parvola::host {
namespace {

// The arguments the probe at `program` read from the command line
// "<program>" <tail>.
QList<QByteArray> arguments_read(const QString& program, const QString& tail) {
  QProcess probe;
  probe.setProgram(program);
  probe.setNativeArguments(tail);  // after the quoted program, exactly as given
  probe.start();
  EXPECT_TRUE(probe.waitForFinished(60000)) << "the probe did not finish";
  EXPECT_EQ(probe.exitCode(), 0);
  QList<QByteArray> arguments;
  for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith("arg")) arguments.append(QByteArray::fromHex(trimmed.mid(3).trimmed()));
  }
  return arguments;
}

struct Row {
  const char* name;
  QString tail;
  QList<QByteArray> arguments;
};

TEST(WindowsCommandLine, ArgumentsAreReadAsWindowsSplitsTheWideCommandLine) {
  const Row rows[] = {
      {"the registry's form", R"("parvola://space/abc")", {"parvola://space/abc"}},
      {"a space inside quotes", R"("parvola://space/a b")", {"parvola://space/a b"}},
      {"a space outside quotes", "parvola://space/a b", {"parvola://space/a", "b"}},
      {"tabs and runs of spaces", "a \t   b", {"a", "b"}},
      {"an escaped quote", R"("parvola://space/\"q\"")", {R"(parvola://space/"q")"}},
      {"backslashes before a quote", R"("C:\dir\\" x)", {R"(C:\dir\)", "x"}},
      {"backslashes elsewhere", R"(C:\a\\b)", {R"(C:\a\\b)"}},
      {"non-ASCII",
       QString::fromUtf8("\"parvola://space/Zo\xc3\xab-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x99\x82\""),
       {"parvola://space/Zo\xc3\xab-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x99\x82"}},
      {"several arguments",
       R"("parvola:/space/a" "parvola:/space/b" c)",
       {"parvola:/space/a", "parvola:/space/b", "c"}},
      {"an empty one", R"("")", {""}},
      {"an empty one among others", R"(a "" b)", {"a", "", "b"}},
      {"options", "--platform offscreen -style=fusion", {"--platform", "offscreen", "-style=fusion"}},
      {"nothing", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(arguments_read(QStringLiteral(COMMAND_LINE_PROBE_PATH), row.tail), row.arguments);
  }
}

// The installed program's own path, quoted by the registry's command, may hold
// spaces and letters beyond ASCII (a user's profile folder): it is never taken
// for an argument.
TEST(WindowsCommandLine, TheProgramsOwnPathIsNotAnArgument) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QDir folder(root.filePath(QString::fromUtf8("Zo\xc3\xab's Programs")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
  const QString program = folder.filePath(QStringLiteral("parvola probe.exe"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(COMMAND_LINE_PROBE_PATH), program));
  EXPECT_EQ(arguments_read(program, R"("parvola://space/abc")"), QList<QByteArray>{"parvola://space/abc"});
  EXPECT_EQ(arguments_read(program, {}), QList<QByteArray>{});
}

}  // namespace
}  // namespace parvola::host
