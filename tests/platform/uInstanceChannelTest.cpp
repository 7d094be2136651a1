/*
 * Exercises a local socket channel that hands a list of texts from one program instance to
 * another, and the checks on the folder that holds its socket file. The delivery tests listen in
 * the test's thread and call the blocking Send from a second thread, while ServeUntil runs events
 * here until the sender has its answer. Raw QLocalSocket clients send broken frames, an 8-byte
 * length and then a payload, to show that one bad connection ends alone. The folder and message
 * tests need no channel.
 */
#include "platform/uInstanceChannel.h"

#include "support/EnvScope.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tallyra {
namespace {

// Serves the events of this thread until Done or ten seconds passed.
template <class Predicate>
void ServeUntil(Predicate Done) {
  // A condition that stays false ends the loop silently, so callers check the outcome afterwards.
  const QDeadlineTimer deadline(10'000);
  while (!Done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class InstanceChannel : public ::testing::Test {
protected:
  // In the root of the temporary tree, whose mode has to keep others out, or Listen refuses the
  // path.
  QString Name() const { return QString::fromStdString(FTree.Path("channel.sock")); }
  test::TempTree FTree;
};

TEST_F(InstanceChannel, AMessageArrivesWhole) {
  TInstanceChannel channel;
  QStringList received;
  QString error;
  ASSERT_TRUE(channel.Listen(
      Name(), [&](const QStringList& m) { received = m; }, error))
      << error.toStdString();
  // Quotes, non-ASCII letters and an empty last text would show up a format that splits or trims.
  const QStringList message = {QStringLiteral("/usr/bin/tallyra"),
                               QStringLiteral("a \"quoted\" path"), QStringLiteral("Grüße ✓"),
                               QString()};
  auto sent =
      std::async(std::launch::async, [&] { return TInstanceChannel::Send(Name(), message); });
  // Send waits for the channel's confirmation, which this thread gives, so calling it here
  // directly would block. A wait of zero seconds just polls the future.
  ServeUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_TRUE(sent.get());
  EXPECT_EQ(received, message);
}

TEST_F(InstanceChannel, NobodyListeningMeansNotDelivered) {
  EXPECT_FALSE(TInstanceChannel::Send(Name(), {QStringLiteral("x")}, 500));
}

TEST_F(InstanceChannel, AStaleSocketFileIsTakenOver) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = Name().toStdString();
  // One byte is held back so that the zeroed address keeps a terminating zero even with a path cut
  // to fit.
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd); // the file stays, nobody listens: what a crash leaves behind

  TInstanceChannel channel;
  QString error;
  EXPECT_TRUE(channel.Listen(
      Name(), [](const QStringList&) {}, error))
      << error.toStdString();
  EXPECT_TRUE(channel.Listening());
}

TEST_F(InstanceChannel, ALiveOwnerIsNotTakenOver) {
  TInstanceChannel owner;
  QString error;
  ASSERT_TRUE(owner.Listen(
      Name(), [](const QStringList&) {}, error));
  TInstanceChannel intruder;
  EXPECT_FALSE(intruder.Listen(
      Name(), [](const QStringList&) {}, error));
  EXPECT_TRUE(owner.Listening());
}

TEST_F(InstanceChannel, TheSocketFileIsForTheUserOnly) {
  TInstanceChannel channel;
  QString error;
  ASSERT_TRUE(channel.Listen(
      Name(), [](const QStringList&) {}, error))
      << error.toStdString();
  struct stat info {};
  // lstat looks at the path itself, so a symbolic link to a socket would not pass.
  ASSERT_EQ(::lstat(Name().toLocal8Bit().constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  // Just the bits of group and others must be clear: 0600 and 0700 both pass, 0660 does not.
  EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << (info.st_mode & 07777);
}

TEST_F(InstanceChannel, NoSocketIsMadeInAFolderOthersCanEnter) {
  // Others may enter at 0755, so Listen has to refuse and leave no socket file behind; the failing
  // lstat below shows that none is there.
  ASSERT_EQ(::chmod(FTree.Root().c_str(), 0755), 0);
  TInstanceChannel channel;
  QString error;
  EXPECT_FALSE(channel.Listen(
      Name(), [](const QStringList&) {}, error));
  EXPECT_TRUE(error.contains(QStringLiteral("Other users have access"))) << error.toStdString();
  EXPECT_FALSE(channel.Listening());
  struct stat info {};
  EXPECT_NE(::lstat(Name().toLocal8Bit().constData(), &info), 0);
  ASSERT_EQ(::chmod(FTree.Root().c_str(), 0700), 0);
}

TEST_F(InstanceChannel, ARelativeSocketPathIsRefused) {
  TInstanceChannel channel;
  QString error;
  EXPECT_FALSE(channel.Listen(
      QStringLiteral("channel.sock"), [](const QStringList&) {}, error));
  EXPECT_FALSE(error.isEmpty());
}

// A channel that listens, with what it received and logged.
class ListeningChannel : public InstanceChannel {
protected:
  void SetUp() override {
    FChannel.SetLog([this](const QString& Line) { FLog << Line; });
    QString error;
    ASSERT_TRUE(FChannel.Listen(
        Name(), [this](const QStringList& m) { FReceived << m; }, error))
        << error.toStdString();
  }
  // A raw client, connected.
  void Connect(QLocalSocket& Socket) const {
    Socket.connectToServer(Name());
    ServeUntil([&] { return Socket.state() == QLocalSocket::ConnectedState; });
    ASSERT_EQ(Socket.state(), QLocalSocket::ConnectedState);
  }
  // Sends a good message from another thread while this one serves the channel.
  bool Deliver(const QStringList& Message) const {
    auto sent = std::async(std::launch::async,
                           [&] { return TInstanceChannel::Send(Name(), Message, 10'000); });
    ServeUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return sent.get();
  }
  // Waits for the channel to close the client.
  static void WaitForClosing(QLocalSocket& Socket) {
    ServeUntil([&] { return Socket.state() == QLocalSocket::UnconnectedState; });
    EXPECT_EQ(Socket.state(), QLocalSocket::UnconnectedState);
  }
  static QByteArray Header(qint64 Size) {
    QByteArray header;
    // QDataStream writes a qint64 as 8 bytes, high byte first: 12 becomes seven zero bytes and 0C.
    QDataStream(&header, QIODevice::WriteOnly) << Size;
    return header;
  }
  // After a dropped frame: nothing was delivered, one line was logged, and the next good
  // message still arrives.
  void ExpectDroppedAndStillServing(const QString& LogPart) {
    EXPECT_TRUE(FReceived.isEmpty());
    // The line may come after the client has gone. For a sender that closed by itself, this loop
    // also gives the channel time to read the frame.
    ServeUntil([&] { return !FLog.isEmpty(); });
    ASSERT_EQ(FLog.size(), 1) << FLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(FLog[0].contains(LogPart)) << FLog[0].toStdString();
    EXPECT_TRUE(Deliver({QStringLiteral("next")}));
    // Exactly one entry: a late delivery of the dropped frame would show here too.
    EXPECT_EQ(FReceived, QStringList{QStringLiteral("next")});
    EXPECT_TRUE(FChannel.Listening());
  }

  TInstanceChannel FChannel;
  QStringList FReceived;
  QStringList FLog;
};

TEST_F(ListeningChannel, AnOversizedFrameIsDroppedAndLogged) {
  QLocalSocket socket;
  Connect(socket);
  // No payload follows: the announced length alone has to bring the refusal.
  socket.write(Header(TInstanceChannel::MaxMessageBytes + 1));
  WaitForClosing(socket);
  ExpectDroppedAndStillServing(QStringLiteral("bytes is refused"));
}

TEST_F(ListeningChannel, AMalformedPayloadIsDroppedAndLogged) {
  QLocalSocket socket;
  Connect(socket);
  // Read as a list, the first four bytes announce 0x7fffffff texts while 8 bytes follow. The
  // explicit 12 leaves out the literal's closing zero, and the header gives the true length, so
  // the frame is whole and fails on its content.
  const QByteArray payload("\x7f\xff\xff\xff garbage", 12);
  socket.write(Header(payload.size()) + payload);
  WaitForClosing(socket);
  EXPECT_EQ(socket.bytesAvailable(), 0); // no confirmation
  ExpectDroppedAndStillServing(QStringLiteral("malformed"));
}

TEST_F(ListeningChannel, AFrameCutShortByTheSenderIsDroppedAndLogged) {
  {
    QLocalSocket socket;
    Connect(socket);
    const QByteArray payload = TInstanceChannel::EncodeMessage({QStringLiteral("whole message")});
    // The header announces the full length but half the bytes follow, so the channel is still
    // short of a message when the sender leaves.
    socket.write(Header(payload.size()) + payload.left(payload.size() / 2));
    socket.flush();
    socket.disconnectFromServer();
  }
  ExpectDroppedAndStillServing(QStringLiteral("cut short"));
}

TEST_F(ListeningChannel, ASilentSenderDoesNotHoldOthersAndIsClosedAfterTheTimeLimit) {
  // Long enough for a good sender on a busy machine, short enough for the test.
  FChannel.SetConnectionTimeout(1500);
  QLocalSocket silent;
  Connect(silent);
  // Others are heard while the silent one is connected.
  EXPECT_TRUE(Deliver({QStringLiteral("other")}));
  EXPECT_EQ(FReceived, QStringList{QStringLiteral("other")});
  WaitForClosing(silent);
  ASSERT_EQ(FLog.size(), 1);
  EXPECT_TRUE(FLog[0].contains(QStringLiteral("no whole message"))) << FLog[0].toStdString();
}

TEST_F(ListeningChannel, AConnectionOfAnotherUserIsRefusedUnheard) {
  // Tests cannot switch users: the channel is told to hear another user than the sender.
  FChannel.SetPeerUid(::geteuid() + 1);
  auto sent = std::async(std::launch::async, [&] {
    return TInstanceChannel::Send(Name(), {QStringLiteral("secret")}, 10'000);
  });
  ServeUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_FALSE(sent.get());
  EXPECT_TRUE(FReceived.isEmpty());
  ASSERT_EQ(FLog.size(), 1);
  // The line names the sender's real user, not the one the channel was told to accept.
  EXPECT_TRUE(FLog[0].contains(QStringLiteral("user %1 is refused").arg(::geteuid())))
      << FLog[0].toStdString();
}

class PrivateSocketFolder : public ::testing::Test {
protected:
  QString Path(std::string_view Relative) const {
    return QString::fromStdString(FTree.Path(Relative));
  }
  test::TempTree FTree;
};

TEST_F(PrivateSocketFolder, OnlyARealFolderOfTheUserClosedToOthersPasses) {
  const uid_t me = ::geteuid();
  FTree.MakeFolder("private");
  ASSERT_EQ(::chmod(FTree.Path("private").c_str(), 0700), 0);
  // An empty text means the folder passes; otherwise the text is not empty.
  EXPECT_EQ(TInstanceChannel::CheckPrivateFolder(Path("private"), me), QString());
  // The same folder fails once another owner is expected, so the mode alone does not decide.
  EXPECT_FALSE(TInstanceChannel::CheckPrivateFolder(Path("private"), me + 1).isEmpty());
  FTree.MakeFolder("shared");
  ASSERT_EQ(::chmod(FTree.Path("shared").c_str(), 0750), 0);
  EXPECT_FALSE(TInstanceChannel::CheckPrivateFolder(Path("shared"), me).isEmpty());
  // The link leads to the folder that passed above, so the link itself is what is refused.
  ASSERT_EQ(::symlink(FTree.Path("private").c_str(), FTree.Path("link").c_str()), 0);
  EXPECT_FALSE(TInstanceChannel::CheckPrivateFolder(Path("link"), me).isEmpty());
  FTree.WriteFile("file", "");
  EXPECT_FALSE(TInstanceChannel::CheckPrivateFolder(Path("file"), me).isEmpty());
  EXPECT_FALSE(TInstanceChannel::CheckPrivateFolder(Path("missing"), me).isEmpty());
}

TEST_F(PrivateSocketFolder, APrivateRuntimeFolderIsUsed) {
  FTree.MakeFolder("run");
  ASSERT_EQ(::chmod(FTree.Path("run").c_str(), 0700), 0);
  test::EnvScope runtime("XDG_RUNTIME_DIR", FTree.Path("run"));
  QString folder;
  QString error;
  EXPECT_TRUE(TInstanceChannel::PrivateFolder(QStringLiteral("prog"), folder, error))
      << error.toStdString();
  // The runtime folder is taken as it is, without a subfolder for the program, and with a slash at
  // the end.
  EXPECT_EQ(folder, Path("run") + QLatin1Char('/'));
}

TEST_F(PrivateSocketFolder, WithoutAPrivateRuntimeFolderAFolderOfItsOwnIsMade) {
  // The fallback carries the user's number, so users sharing a temporary folder get different
  // names: for user 1000 it is tmp/prog-1000.
  const std::string expected = FTree.Path("tmp/prog-" + std::to_string(::geteuid()));
  FTree.MakeFolder("tmp");
  FTree.MakeFolder("run");
  ASSERT_EQ(::chmod(FTree.Path("run").c_str(), 0755), 0);
  test::EnvScope temp("TMPDIR", FTree.Path("tmp"));
  // Empty, not absolute, and open to others: three reasons to turn the runtime folder down. The
  // first round makes the fallback folder, and the next two have to accept the one they find.
  for (const std::string& runtime : {std::string(), std::string("relative"), FTree.Path("run")}) {
    test::EnvScope scope("XDG_RUNTIME_DIR", runtime);
    QString folder;
    QString error;
    EXPECT_TRUE(TInstanceChannel::PrivateFolder(QStringLiteral("prog"), folder, error))
        << error.toStdString();
    EXPECT_EQ(folder, QString::fromStdString(expected) + QLatin1Char('/'));
    struct stat info {};
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
}

TEST_F(PrivateSocketFolder, AFolderOfItsOwnThatIsNotPrivateIsRefusedAndLeftAlone) {
  // Empty, so that PrivateFolder goes to the fallback under TMPDIR, where each case below puts
  // something unsuitable first.
  test::EnvScope runtime("XDG_RUNTIME_DIR", "");
  test::EnvScope temp("TMPDIR", FTree.Root());
  const std::string path = FTree.Path("prog-" + std::to_string(::geteuid()));
  QString folder;
  QString error;
  // Opened to others.
  FTree.MakeFolder("prog-" + std::to_string(::geteuid()));
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  EXPECT_FALSE(TInstanceChannel::PrivateFolder(QStringLiteral("prog"), folder, error));
  EXPECT_TRUE(error.contains(QString::fromStdString(path))) << error.toStdString();
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  // Refused means untouched: the mode is not tightened to make the folder pass.
  EXPECT_EQ(info.st_mode & 07777, 0777u);
  // rmdir fails on a folder with content, so this also shows that nothing was put inside.
  ASSERT_EQ(::rmdir(path.c_str()), 0);
  // A symbolic link to a private folder.
  FTree.MakeFolder("elsewhere");
  ASSERT_EQ(::chmod(FTree.Path("elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(FTree.Path("elsewhere").c_str(), path.c_str()), 0);
  EXPECT_FALSE(TInstanceChannel::PrivateFolder(QStringLiteral("prog"), folder, error));
  // unlink does not remove folders, so its success shows the link was not replaced by one.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  // Someone else's (only the superuser can make one for the test).
  if (::geteuid() == 0) {
    FTree.MakeFolder("prog-" + std::to_string(::geteuid()));
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    // Mode 0700 is still right, so the owner is the single reason left for refusal.
    ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
    EXPECT_FALSE(TInstanceChannel::PrivateFolder(QStringLiteral("prog"), folder, error));
    EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
  }
}

TEST(InstanceMessage, ATextListSurvivesEncodingAndDecoding) {
  // QString() and an empty literal compare equal, so the test does not tell a null text from an
  // empty one.
  const QStringList sent{QStringLiteral("/usr/bin/tallyra"), QString(), QStringLiteral(""),
                         QStringLiteral("P\u0159\u00edli\u0161 \"quoted\"")};
  QStringList received{QStringLiteral("old")};
  ASSERT_TRUE(TInstanceChannel::DecodeMessage(TInstanceChannel::EncodeMessage(sent), received));
  EXPECT_EQ(received, sent);
}

TEST(InstanceMessage, ACountBeyondThePayloadIsRefusedWithoutReservingRoomForIt) {
  QByteArray payload;
  {
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // The count promises 2147483647 texts and one follows; reserving by the count would ask for
    // memory for them all.
    stream << quint32{0x7fffffff} << QStringLiteral("a");
  }
  QStringList received;
  EXPECT_FALSE(TInstanceChannel::DecodeMessage(payload, received));
  EXPECT_TRUE(received.isEmpty());
  EXPECT_FALSE(TInstanceChannel::DecodeMessage(QByteArray("\0\0", 2), received));
  // A text cut short refuses the whole message.
  payload = TInstanceChannel::EncodeMessage({QStringLiteral("whole"), QStringLiteral("cut")});
  // The first text is still complete, but it must not be handed over without the second.
  payload.chop(2);
  EXPECT_FALSE(TInstanceChannel::DecodeMessage(payload, received));
  EXPECT_TRUE(received.isEmpty());
}

} // namespace
} // namespace tallyra
