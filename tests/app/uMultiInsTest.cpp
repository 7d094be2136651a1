/*
 * Tries the single-instance handshake with real processes: a helper program runs once as the first
 * instance and again as a later start, and exit codes and printed lines show what passed between
 * them. FirstInstance owns the first process and gathers its output, while SecondStart runs the
 * other to its end. The first must have printed READY before a second is started, or the second
 * could take the role itself. The functions that build names and argument lists are also called
 * directly, without a process.
 */
#include "app/uMultiIns.h"

#include "support/TempTree.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

// The macro has to expand to a string literal, because QStringLiteral accepts nothing else.
const QString Helper = QStringLiteral(TALLYRA_INSTANCE_HELPER);

// A helper process that has taken the single-instance role.
class FirstInstance {
public:
  // Blocks until the helper has printed READY or has failed to. A constructor returns no result,
  // so a test must check Ready() before it goes on.
  explicit FirstInstance(bool Late = false) {
    // Keeps standard error out of the searched output, where a stray message could split an
    // expected run of lines.
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    if (Late) {
      // Starting from the current environment keeps XDG_RUNTIME_DIR the same for all processes;
      // with different folders they would not find each other's socket.
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("TALLYRA_HELPER_LATE"), QStringLiteral("1"));
      FProcess.setProcessEnvironment(environment);
    }
    FProcess.start(Helper, {});
    FReady = FProcess.waitForStarted(10'000) && WaitForLine("READY");
  }
  // Ends a helper that is still running, so that a failed assertion does not leave one holding the
  // role during the next test.
  ~FirstInstance() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished(10'000);
    }
  }
  FirstInstance(const FirstInstance&) = delete;
  FirstInstance& operator=(const FirstInstance&) = delete;

  [[nodiscard]] bool Ready() const { return FReady; }
  // Looks at the output gathered so far before it waits, so a line that came in earlier is found
  // at once. The 15 seconds apply to each wait for more data, not to the whole call.
  [[nodiscard]] bool WaitForLine(const QByteArray& Line) {
    while (!FOutput.contains(Line + '\n')) {
      if (!FProcess.waitForReadyRead(15'000))
        return false;
      FOutput += FProcess.readAllStandardOutput();
    }
    return true;
  }
  // Output() is complete only after this call, which collects what was still in the pipe when the
  // helper ended. A crash gives -1, which differs from any normal exit code.
  [[nodiscard]] int Finish() {
    FProcess.waitForFinished(15'000);
    FOutput += FProcess.readAllStandardOutput();
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
  }
  // A killed process gets no chance to clean up, so its socket stays behind as after a real crash.
  void Crash() {
    FProcess.kill();
    FProcess.waitForFinished(10'000);
  }
  [[nodiscard]] const QByteArray& Output() const { return FOutput; }

private:
  QProcess FProcess;
  QByteArray FOutput;
  bool FReady = false;
};

// Runs a later start to its end and returns its exit code.
int SecondStart(const QStringList& Arguments, const QString& Folder = {}) {
  QProcess second;
  if (!Folder.isEmpty())
    second.setWorkingDirectory(Folder);
  second.start(Helper, Arguments);
  if (!second.waitForFinished(15'000))
    return -1;
  return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

TEST(SingleInstance, ASecondStartHandsItsPathToTheFirstAndExitsWithOne) {
  test::TempTree tree;
  const std::string folder = tree.MakeFolder("a folder with spaces");
  FirstInstance first;
  ASSERT_TRUE(first.Ready());
  EXPECT_EQ(SecondStart({QString::fromStdString(folder)}), 1);
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_TRUE(first.Output().contains("ACTIVATE\nFILE:" + QByteArray::fromStdString(folder) + "\n"))
      << first.Output().constData();
}

TEST(SingleInstance, APathArrivingBeforeTheFirstIsReadyIsReadWhenItIs) {
  test::TempTree tree;
  FirstInstance first(/*Late=*/true);
  ASSERT_TRUE(first.Ready());
  EXPECT_EQ(SecondStart({QString::fromStdString(tree.Root())}), 1);
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_TRUE(
      first.Output().contains("ACTIVATE\nFILE:" + QByteArray::fromStdString(tree.Root()) + "\n"))
      << first.Output().constData();
}

TEST(SingleInstance, ARelativePathMeansTheSecondStartsFolder) {
  test::TempTree tree;
  tree.MakeFolder("sub");
  FirstInstance first;
  ASSERT_TRUE(first.Ready());
  // The two processes run in different folders, so the full path printed by the first shows that
  // "sub" was resolved against the second's folder.
  EXPECT_EQ(SecondStart({QStringLiteral("sub")}, QString::fromStdString(tree.Root())), 1);
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_TRUE(first.Output().contains("FILE:" + QByteArray::fromStdString(tree.Path("sub")) + "\n"))
      << first.Output().constData();
}

TEST(SingleInstance, TheSocketOfACrashedInstanceDoesNotKeepTheProgramFromStarting) {
  {
    FirstInstance crashed;
    ASSERT_TRUE(crashed.Ready());
    crashed.Crash();
  }
  test::TempTree tree;
  FirstInstance next;
  // Reaching READY shows that the left-over socket was not taken for a running instance.
  ASSERT_TRUE(next.Ready());
  EXPECT_EQ(SecondStart({QString::fromStdString(tree.Root())}), 1);
  EXPECT_EQ(next.Finish(), 0);
}

TEST(SingleInstance, AMalformedMessageIsLoggedAndTheFirstGoesOnServing) {
  test::TempTree tree;
  FirstInstance first;
  ASSERT_TRUE(first.Ready());
  QString error;
  const QString path = InstanceSocketName(InstanceName(Helper.toStdString()), error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  QLocalSocket socket;
  socket.connectToServer(path);
  ASSERT_TRUE(socket.waitForConnected(10'000));
  QByteArray frame;
  // The leading 4 is the size of the quint32 after it, so QDataStream writes 8 + 4 = 12 bytes.
  QDataStream(&frame, QIODevice::WriteOnly) << qint64{4} << quint32{0xffffffff};
  socket.write(frame);
  ASSERT_TRUE(socket.waitForBytesWritten(10'000));
  // Waiting for the log line fixes the order: the bad message has been dealt with before the good
  // one is sent.
  EXPECT_TRUE(first.WaitForLine("LOG:Single instance channel: a malformed message is dropped"))
      << first.Output().constData();
  EXPECT_EQ(SecondStart({QString::fromStdString(tree.Root())}), 1);
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_TRUE(first.Output().contains("FILE:" + QByteArray::fromStdString(tree.Root()) + "\n"))
      << first.Output().constData();
}

TEST(SingleInstance, RelativeArgumentsBecomeAbsoluteOnlyWhenTheyExist) {
  test::TempTree tree;
  tree.WriteFile("file.txt", "x");
  // Only file.txt exists under the given folder, so it alone gets a full path. The option and the
  // missing name pass unchanged, and /abs is absolute already.
  const QStringList sent = AbsoluteArguments({QStringLiteral("prog"), QStringLiteral("file.txt"),
                                              QStringLiteral("-Log=2"), QStringLiteral("missing"),
                                              QStringLiteral("/abs")},
                                             QString::fromStdString(tree.Root()));
  EXPECT_EQ(
      sent,
      (QStringList{QStringLiteral("prog"), QString::fromStdString(tree.Path("file.txt")),
                   QStringLiteral("-Log=2"), QStringLiteral("missing"), QStringLiteral("/abs")}));
}

TEST(SingleInstance, TheNameIsThePathWithoutSlashes) {
  test::TempTree tree;
  const std::string program = tree.WriteFile("Tools/App", "");
  EXPECT_EQ(InstanceName(program), QString::fromStdString(program).remove(QLatin1Char('/')));
  QString error;
  EXPECT_NE(InstanceSocketName(QStringLiteral("a"), error),
            InstanceSocketName(QStringLiteral("b"), error));
}

TEST(SingleInstance, TheSocketLivesInThePrivateRuntimeFolder) {
  // The test entry point gives every run a private XDG_RUNTIME_DIR.
  QString error;
  const QString path = InstanceSocketName(QStringLiteral("a"), error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // Comparing everything before the last slash requires the socket to lie directly in the runtime
  // folder, not deeper.
  EXPECT_EQ(path.left(path.lastIndexOf(QLatin1Char('/'))),
            QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")));
}

} // namespace
} // namespace tallyra
