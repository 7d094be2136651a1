/*
 * Exercises the check for a newer version against a local HTTP server, from fetching version.txt
 * to handing the archive address to the document opener. A typical test sets the server's answer,
 * scripts the user's button with ScriptedResponder, runs the check, and then looks at the dialogs,
 * the log and the opened addresses. CheckForUpdate has shown its dialog by the time it returns,
 * whereas CheckForUpdateLater delivers its result through the event loop and logs its warnings.
 * Openers may still be running after a check, so the tests wait for them before they look at
 * Opened. The parameterised suites reuse the UpdateCheck fixture and so get its final check for a
 * leftover file too.
 */
#include "app/uWebUpdate.h"

#include "app/uShellOpen.h"
#include "platform/HttpTestServer.h"
#include "storage/uFiles.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace tallyra {
namespace {

const QString Local = QStringLiteral("2.2.47.90");
// The dialog tests compare these templates with %1 and %2 unfilled, because a request carries its
// values separately in Params. The log holds the finished text instead.
const QString FetchWarning = QStringLiteral("%1, can not receive project version from %2!");
const QString NoVersionWarning =
    QStringLiteral("The version file %1 holds no valid version number.");

bool Exists(const std::string& Path) {
  struct stat info {};
  // lstat does not follow links, so a dangling symbolic link also counts as something left behind.
  return ::lstat(Path.c_str(), &info) == 0;
}

class UpdateCheck : public ::testing::Test {
protected:
  void SetUp() override {
    InitPaths();
    // With an empty folder the leftover check in TearDown would look for version.txt in the
    // current directory and prove nothing.
    ASSERT_FALSE(TempFolder.empty());
    // Stands in for the real opener: it records the address and reports success, so no browser
    // starts. It refers to this fixture, which is why TearDown removes it.
    SetDocumentOpener([this](const QString& FileName, const QString&, QString&) {
      Opened << FileName;
      return true;
    });
  }
  void TearDown() override {
    SetDocumentOpener({});
    // Some tests set a limit of 300 or 400; setting 0 here keeps those from carrying over to the
    // next test.
    SetDownloadTimeout(0);
    // Runs after every test of this fixture, so success, refusal and failed download alike must
    // leave no version file in the temporary folder.
    EXPECT_FALSE(Exists(TempFolder + "version.txt"));
  }
  void Publish(const QByteArray& Version) {
    Server.Answer("/v/version.txt", test::HttpTestServer::Ok(Version));
  }
  // Processes events until no opener is running, or for at most 10 seconds. Tests that expect
  // nothing to be opened need it too, since a late opener would otherwise go unnoticed. Running
  // out of time is not reported here; the checks that follow have to show it.
  static void WaitForOpeners() {
    const QDeadlineTimer deadline(10'000);
    while (ShellOpenRunning() > 0 && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  test::HttpTestServer Server;
  test::RecordingLog Log;
  QStringList Opened;
};

// The pieces are compared from the left as numbers: 48 against 47 decides, although the last
// piece, 0, is smaller than 90.
TEST_F(UpdateCheck, ANewerVersionAsksAndOpensTheArchiveInTheBrowser) {
  Publish("2.2.48.0");
  test::ScriptedResponder responder({QStringLiteral("&Yes")});
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("New version 2.2.48.0 is available. Your version is 2.2.47.90. Do you "
                           "want to download it?"));
  EXPECT_EQ(responder.Requests[0].Buttons,
            (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
  WaitForOpeners();
  // The archive name is appended to the address that was passed in, not to that of the version
  // file.
  EXPECT_EQ(Opened,
            QStringList{Server.Address(QStringLiteral("/v/")) + QStringLiteral("Tallyra.zip")});
}

TEST_F(UpdateCheck, ANewerVersionDeclinedOpensNothing) {
  Publish("2.2.48.0");
  test::ScriptedResponder responder({QStringLiteral("&No")});
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), Local);
  EXPECT_EQ(responder.Requests.size(), 1u);
  WaitForOpeners();
  EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(UpdateCheck, EqualVersionsShowNothing) {
  // A version file that ends with a line break reads the same.
  for (const QByteArray& version :
       {QByteArray("2.2.47.90"), QByteArray("2.2.47.90+beta"), QByteArray("2.2.47.90\r\n")}) {
    Publish(version);
    // A new responder for each text keeps a dialog from one round out of the next one's count.
    test::ScriptedResponder responder;
    CheckForUpdate(Server.Address(QStringLiteral("/v/")), Local);
    EXPECT_TRUE(responder.Requests.empty()) << version.constData();
  }
}

// The second piece decides here, 1 against 2, so the two pieces missing from the web version do
// not matter.
TEST_F(UpdateCheck, AnOlderVersionOnTheWebWarns) {
  Publish("2.1");
  test::ScriptedResponder responder;
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("You are using newer version 2.2.47.90 that version 2.1 on the web!"));
  EXPECT_EQ(responder.Requests[0].MessageLevel, mlWarning);
}

// The note after the plus takes no part in the comparison but is kept in the message. The first
// check finds equal versions and asks nothing, so the one scripted answer is still there for the
// second check.
TEST_F(UpdateCheck, TextAfterAPlusIsIgnored) {
  Publish("3.0.0.1+beta");
  test::ScriptedResponder responder({QStringLiteral("&No")});
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), QStringLiteral("3.0.0.1"));
  EXPECT_TRUE(responder.Requests.empty());
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), QStringLiteral("3.0.0.0"));
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_TRUE(responder.Requests[0].Text.startsWith(QStringLiteral("New version 3.0.0.1+beta is")));
}

TEST_F(UpdateCheck, ARedirectionIsFollowed) {
  Server.Answer("/old/version.txt", test::HttpTestServer::Redirect("/new/version.txt"));
  Server.Answer("/new/version.txt", test::HttpTestServer::Ok("2.2.48.0"));
  test::ScriptedResponder responder;
  EXPECT_EQ(GetWebVersion(Server.Address(QStringLiteral("/old/"))), QStringLiteral("2.2.48.0"));
  EXPECT_TRUE(responder.Requests.empty());
  // The server counts the redirected request and the one that follows it.
  EXPECT_EQ(Server.Requests, 2);
}

TEST_F(UpdateCheck, ARedirectionLoopEndsWithAWarning) {
  Server.Answer("/loop/version.txt", test::HttpTestServer::Redirect("/loop/version.txt"));
  test::ScriptedResponder responder;
  // GetWebVersion returns a question mark when it could not fetch the file, after it has shown the
  // warning itself.
  EXPECT_EQ(GetWebVersion(Server.Address(QStringLiteral("/loop/"))), QStringLiteral("?"));
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text, FetchWarning);
}

struct FailureCase {
  const char* Name;
  int Kind; // 0 unreachable, 1 missing file, 2 silent server, 3 oversized answer
};

// UpdateCheck is already a gtest fixture, so only the parameter interface is added. TestWithParam
// would bring in a second ::testing::Test base.
class UpdateCheckFailure : public UpdateCheck, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateCheckFailure, WarnsOnceWithTheReasonAndTheAddress) {
  QString address = Server.Address(QStringLiteral("/v/"));
  switch (GetParam().Kind) {
  case 0: {
    QTcpServer closed; // a port that was free a moment ago and now has no listener
    closed.listen(QHostAddress::LocalHost, 0);
    // The port is read while the server still listens, because after close() it would be reported
    // as 0.
    address = QStringLiteral("http://127.0.0.1:%1/v/").arg(closed.serverPort());
    closed.close();
    break;
  }
  // Nothing is published in this case, so the server has no answer set for the address.
  case 1:
    break;
  case 2:
    Server.Silent = true;
    SetDownloadTimeout(300);
    break;
  default:
    // One byte over the limit is the smallest answer that has to be refused. The expected text is
    // the fetch warning, not the one about an invalid version, so the size is judged before the
    // content.
    Publish(QByteArray(VersionFileMaxBytes + 1, '1'));
  }
  test::ScriptedResponder responder;
  CheckForUpdate(address, Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  const TDialogRequest& warning = responder.Requests[0];
  EXPECT_EQ(warning.Text, FetchWarning);
  EXPECT_EQ(warning.MessageLevel, mlWarning);
  // This has to stop the test on failure, since the lines below index both values.
  ASSERT_EQ(warning.Params.size(), 2);
  EXPECT_FALSE(warning.Params[0].isEmpty());
  // The reason becomes part of a sentence, so it must come without blanks or line breaks around
  // it.
  EXPECT_EQ(warning.Params[0], warning.Params[0].trimmed());
  EXPECT_EQ(warning.Params[1], address + QStringLiteral("version.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckFailure,
                         ::testing::Values(FailureCase{"Unreachable", 0},
                                           FailureCase{"MissingFile", 1},
                                           FailureCase{"SilentServer", 2},
                                           FailureCase{"OversizedAnswer", 3}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The check at start returns at once; its answer is served by the event loop.
TEST_F(UpdateCheck, TheStartCheckNeverAsksOnFailureAndOffersANewVersionOnlyWhenFree) {
  // Runs the event loop until the condition holds or 10 seconds have passed. It returns the
  // condition's final value, so a timeout shows up as a failed expectation in the caller.
  const auto serveUntil = [](const std::function<bool()>& Done) {
    const QDeadlineTimer deadline(10'000);
    while (!Done() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
  };
  test::ScriptedResponder responder({QStringLiteral("&No")});
  // A failure (no such file) and an older version on the web: log lines, never a dialog.
  CheckForUpdateLater(Server.Address(QStringLiteral("/none/")), Local, {});
  // Each check is waited for before the next one starts; otherwise the counts of 1 and 2 warnings
  // could not be tied to one check.
  EXPECT_TRUE(serveUntil([this] { return Log.At(mlWarning).size() == 1; }));
  EXPECT_TRUE(Log.At(mlWarning)[0].contains(QStringLiteral("/none/version.txt")));
  Publish("2.1");
  CheckForUpdateLater(Server.Address(QStringLiteral("/v/")), Local, {});
  EXPECT_TRUE(serveUntil([this] { return Log.At(mlWarning).size() == 2; }));
  EXPECT_EQ(Log.At(mlWarning)[1],
            QStringLiteral("You are using newer version 2.2.47.90 that version 2.1 on the web!"));
  EXPECT_TRUE(responder.Requests.empty());
  // A newer version waits while the program is busy, then is offered once.
  Publish("2.2.48.0");
  bool busy = true;
  int asked = 0;
  // The callback tells whether the program is busy. It is asked again for as long as it returns
  // true, and only a false lets the question appear. The empty callbacks above show that it may be
  // left out.
  CheckForUpdateLater(Server.Address(QStringLiteral("/v/")), Local, [&] {
    ++asked;
    return busy;
  });
  // Two calls prove that the offer is put off and tried again, not dropped at the first busy
  // answer.
  EXPECT_TRUE(serveUntil([&] { return asked >= 2; })); // answered, and asked again later
  EXPECT_TRUE(responder.Requests.empty());
  busy = false;
  EXPECT_TRUE(serveUntil([&] { return !responder.Requests.empty(); }));
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_TRUE(responder.Requests[0].Text.startsWith(QStringLiteral("New version 2.2.48.0")));
}

// The server below is hostile: each answer ends in one warning, within the time bound, and
// the browser is never opened, although the user would say yes.
struct HostileCase {
  const char* Name;
  int Kind; // 0 trickle, 1 endless, 2 endless chunked, 3 ten megabytes
  // A part of the reason the warning has to give. It tells a stop for time from a stop for size,
  // so a case cannot pass by failing in the other way.
  const char* Reason;
};

class HostileServer : public UpdateCheck, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileServer, WarnsOnceAndOpensNothing) {
  const QByteArray path = "/v/version.txt";
  const QByteArray piece(16 * 1024, '9');
  switch (GetParam().Kind) {
  case 0:
    // A byte every 20 ms never finishes within the bound, and resets no time limit.
    Server.Stream(path, test::HttpTestServer::LengthHead(1000) + "9", "9", 20);
    SetDownloadTimeout(400);
    break;
  case 1:
    // Neither this body nor the chunked one below comes to an end. The expected reason is the
    // size, so the download has to stop on the bytes received so far and cannot wait for the whole
    // answer.
    Server.Stream(path, test::HttpTestServer::UntilCloseHead(), piece, 0);
    break;
  case 2:
    Server.Stream(path, test::HttpTestServer::ChunkedHead(), test::HttpTestServer::Chunk(piece), 0);
    break;
  default:
    // Unlike the two streams, this body is finite, but it must be refused for its size all the
    // same.
    Publish(QByteArray(10 * 1024 * 1024, '9'));
  }
  // The scripted yes makes the test strict: if the check asked its download question by mistake,
  // the archive would be opened and show up in Opened.
  test::ScriptedResponder responder({QStringLiteral("&Yes")});
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text, FetchWarning);
  EXPECT_EQ(responder.Requests[0].MessageLevel, mlWarning);
  ASSERT_EQ(responder.Requests[0].Params.size(), 2);
  EXPECT_TRUE(responder.Requests[0].Params[0].contains(QString::fromLatin1(GetParam().Reason)))
      << responder.Requests[0].Params[0].toStdString();
  WaitForOpeners();
  EXPECT_TRUE(Opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer,
                         ::testing::Values(HostileCase{"SlowTrickle", 0, "within 0.4 seconds"},
                                           HostileCase{"EndlessBody", 1, "larger than"},
                                           HostileCase{"EndlessChunkedBody", 2, "larger than"},
                                           HostileCase{"TenMegabytes", 3, "larger than"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct HostileVersion {
  const char* Name;
  QByteArray Text;
};

class HostileVersionText : public UpdateCheck,
                           public ::testing::WithParamInterface<HostileVersion> {};

// The warning names only the address of the version file and repeats nothing of the received text.
// The cases have to fit into VersionFileMaxBytes to get this far: with a limit below the 60,000
// digits of VeryLongNumber, that case would end in the fetch warning instead. The note after a
// plus is judged as well, so bad bytes or control characters there refuse the whole text.
TEST_P(HostileVersionText, IsNotShownAndOpensNothing) {
  Publish(GetParam().Text);
  test::ScriptedResponder responder({QStringLiteral("&Yes")});
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text, NoVersionWarning);
  EXPECT_EQ(responder.Requests[0].MessageLevel, mlWarning);
  EXPECT_EQ(responder.Requests[0].Params,
            QStringList{Server.Address(QStringLiteral("/v/version.txt"))});
  WaitForOpeners();
  EXPECT_TRUE(Opened.isEmpty());
}

// Texts that would have read as a newer version before: the reader stops at the first piece
// it cannot read and keeps the pieces before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileVersionText,
    ::testing::Values(HostileVersion{"InvalidUtf8", QByteArray("9.9.9.9\xc3\x28")},
                      HostileVersion{"InvalidUtf8InTheNote", QByteArray("9.9.9.9+\xff\xfe")},
                      HostileVersion{"VeryLong", "9.9.9.9+" + QByteArray(4000, 'a')},
                      HostileVersion{"VeryLongNumber", QByteArray(60'000, '9')},
                      HostileVersion{"ControlCharacters", QByteArray("9.9.9.9+\x1b[2J\a")},
                      HostileVersion{"Markup", QByteArray("<b>9.9.9.9</b>")},
                      HostileVersion{"Url", QByteArray("https://elsewhere.example/9.9.9.9")},
                      HostileVersion{"ShellCommand", QByteArray("9.2.3.4; rm -rf ~")},
                      HostileVersion{"LineBreaks", QByteArray("9.9.9.9\nfile:///etc/passwd\n")},
                      HostileVersion{"JavaScript", QByteArray("javascript:alert(9)")},
                      HostileVersion{"FivePieces", QByteArray("9.9.9.9.9")},
                      HostileVersion{"Empty", QByteArray("")}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Markup is accepted only after the plus, where it is passed on unchanged as part of the message.
// The link inside it has no influence on the address that is opened.
TEST_F(UpdateCheck, MarkupInTheNoteOfAVersionIsShownAsText) {
  Publish("9.9.9.9+<a href=\"file:///etc/passwd\">beta</a>");
  test::ScriptedResponder responder({QStringLiteral("&Yes")});
  CheckForUpdate(Server.Address(QStringLiteral("/v/")), Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("New version 9.9.9.9+<a href=\"file:///etc/passwd\">beta</a> is "
                           "available. Your version is 2.2.47.90. Do you want to download it?"));
  WaitForOpeners();
  EXPECT_EQ(Opened,
            QStringList{Server.Address(QStringLiteral("/v/")) + QStringLiteral("Tallyra.zip")});
}

TEST_F(UpdateCheck, ARedirectedVersionFileDoesNotMoveTheOpenedAddress) {
  Server.Answer("/r/version.txt",
                test::HttpTestServer::Redirect(
                    Server.Address(QStringLiteral("/other/version.txt")).toLatin1()));
  Server.Answer("/other/version.txt", test::HttpTestServer::Ok("9.9.9.9"));
  test::ScriptedResponder responder({QStringLiteral("&Yes")});
  CheckForUpdate(Server.Address(QStringLiteral("/r/")), Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  WaitForOpeners();
  // The archive is looked for under /r/, the address the caller gave, even though the version came
  // from /other/.
  EXPECT_EQ(Opened,
            QStringList{Server.Address(QStringLiteral("/r/")) + QStringLiteral("Tallyra.zip")});
}

TEST_F(UpdateCheck, ARedirectionAwayFromTheWebIsRefused) {
  test::TempTree tree;
  // The file exists and holds a newer version, so following the redirection would lead to the
  // download question. The fetch warning therefore shows that the target itself was refused.
  tree.WriteFile("version.txt", "9.9.9.9");
  Server.Answer("/file/version.txt",
                test::HttpTestServer::Redirect("file://" + QByteArray::fromStdString(tree.Root()) +
                                               "/version.txt"));
  test::ScriptedResponder responder({QStringLiteral("&Yes")});
  CheckForUpdate(Server.Address(QStringLiteral("/file/")), Local);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text, FetchWarning);
  WaitForOpeners();
  EXPECT_TRUE(Opened.isEmpty());
}

// An address needs the http or https scheme and a host; for anything else the result is an empty
// string. The case with three slashes has the right scheme but no host, and a plain path has no
// scheme at all.
TEST_F(UpdateCheck, OnlyAnHttpArchiveAddressIsEverOpened) {
  EXPECT_EQ(ArchiveAddress(QStringLiteral("https://example.org/dl/")),
            QStringLiteral("https://example.org/dl/Tallyra.zip"));
  EXPECT_EQ(ArchiveAddress(QStringLiteral("http://127.0.0.1:8080/")),
            QStringLiteral("http://127.0.0.1:8080/Tallyra.zip"));
  for (const QString& address :
       {QStringLiteral("file:///tmp/"), QStringLiteral("javascript:alert(1)//"),
        QStringLiteral("/home/user/"), QStringLiteral("~/"), QStringLiteral("ftp://example.org/"),
        QStringLiteral("http:///"), QString()})
    EXPECT_EQ(ArchiveAddress(address), QString()) << address.toStdString();
}

// One to four groups of digits, parted by dots, may be followed by a plus and a note. Empty
// groups, signs and blanks after the number are refused. In the note, spaces and angle brackets
// pass, but a tab, the direction override U+202E and the replacement character U+FFFD do not. The
// last refused text begins with an Arabic digit: being a digit in Unicode is not enough.
TEST_F(UpdateCheck, WellFormedVersionTexts) {
  for (const QString& text : {QStringLiteral("2.2.47.90"), QStringLiteral("2.1"),
                              QStringLiteral("3"), QStringLiteral("3.0.0.1+beta 2 <x>")})
    EXPECT_TRUE(WellFormedWebVersion(text)) << text.toStdString();
  for (const QString& text :
       {QString(), QStringLiteral("2..1"), QStringLiteral(".2"), QStringLiteral("2.1 "),
        QStringLiteral("-2.1"), QStringLiteral("N/A"), QStringLiteral("2.1+\u202e"),
        QStringLiteral("2.1+\ufffd"), QStringLiteral("2.1+a\tb"), QStringLiteral("\u0661.2")})
    EXPECT_FALSE(WellFormedWebVersion(text)) << text.toStdString();
}

// The text begins with a higher version, but the second line makes all of it invalid. The start
// check then writes one log line with the address filled in and shows no dialog.
TEST_F(UpdateCheck, TheStartCheckLogsAHostileVersionAndAsksNothing) {
  Publish("9.9.9.9\n<script>");
  test::ScriptedResponder responder({QStringLiteral("&Yes")});
  CheckForUpdateLater(Server.Address(QStringLiteral("/v/")), Local, {});
  const QDeadlineTimer deadline(10'000);
  while (Log.At(mlWarning).isEmpty() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(Log.At(mlWarning).size(), 1);
  EXPECT_EQ(Log.At(mlWarning)[0],
            NoVersionWarning.arg(Server.Address(QStringLiteral("/v/version.txt"))));
  EXPECT_TRUE(responder.Requests.empty());
  WaitForOpeners();
  EXPECT_TRUE(Opened.isEmpty());
}

// The file can be read and holds a valid version, so the question mark comes from the scheme of
// the address and not from a missing file.
TEST_F(UpdateCheck, OnlyHttpAddressesAreFetched) {
  test::TempTree tree;
  tree.WriteFile("version.txt", "9.9.9.9");
  test::ScriptedResponder responder;
  EXPECT_EQ(GetWebVersion(QStringLiteral("file://") + QString::fromStdString(tree.Root()) +
                          QLatin1Char('/')),
            QStringLiteral("?"));
  EXPECT_EQ(responder.Requests.size(), 1u);
}

TEST_F(UpdateCheck, DownloadReplacesAnExistingFile) {
  test::TempTree tree;
  // The old content is longer than the new, so writing over its start without cutting the rest
  // would leave a tail behind and fail the comparison.
  const std::string target = tree.WriteFile("out.txt", "old content that is longer");
  Server.Answer("/f", test::HttpTestServer::Ok("new"));
  DownloadFile(Server.Address(QStringLiteral("/f")), target);
  EXPECT_EQ(tree.ReadFile("out.txt"), "new");
  // DownloadFile reports a failure by throwing, whereas GetWebVersion warns and returns a question
  // mark.
  EXPECT_THROW(DownloadFile(Server.Address(QStringLiteral("/nothing")), target), EDownloadError);
  EXPECT_TRUE(Log.At(mlDebug).contains(QStringLiteral("Download file \"") +
                                       Server.Address(QStringLiteral("/f")) + QLatin1Char('"')));
}

} // namespace
} // namespace tallyra
