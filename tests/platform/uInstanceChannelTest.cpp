#include "platform/uInstanceChannel.h"

#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tallyra {
namespace {

// Serves the events of this thread until Done or ten seconds passed.
template <class Predicate>
void ServeUntil(Predicate Done) {
  const QDeadlineTimer deadline(10'000);
  while (!Done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class InstanceChannel : public ::testing::Test {
protected:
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
  const QStringList message = {QStringLiteral("/usr/bin/tallyra"),
                               QStringLiteral("a \"quoted\" path"), QStringLiteral("Grüße ✓"),
                               QString()};
  auto sent =
      std::async(std::launch::async, [&] { return TInstanceChannel::Send(Name(), message); });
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

TEST_F(InstanceChannel, AnOversizedFrameIsRefused) {
  TInstanceChannel channel;
  bool received = false;
  QString error;
  ASSERT_TRUE(channel.Listen(
      Name(), [&](const QStringList&) { received = true; }, error));
  QLocalSocket socket;
  socket.connectToServer(Name());
  ServeUntil([&] { return socket.state() == QLocalSocket::ConnectedState; });
  QByteArray header;
  QDataStream(&header, QIODevice::WriteOnly)
      << static_cast<qint64>(TInstanceChannel::MaxMessageBytes + 1);
  socket.write(header);
  ServeUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
  EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
  EXPECT_FALSE(received);
}

TEST(InstanceMessage, ATextListSurvivesEncodingAndDecoding) {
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
    stream << quint32{0x7fffffff} << QStringLiteral("a");
  }
  QStringList received;
  EXPECT_FALSE(TInstanceChannel::DecodeMessage(payload, received));
  EXPECT_TRUE(received.isEmpty());
  EXPECT_FALSE(TInstanceChannel::DecodeMessage(QByteArray("\0\0", 2), received));
  // A text cut short refuses the whole message.
  payload = TInstanceChannel::EncodeMessage({QStringLiteral("whole"), QStringLiteral("cut")});
  payload.chop(2);
  EXPECT_FALSE(TInstanceChannel::DecodeMessage(payload, received));
  EXPECT_TRUE(received.isEmpty());
}

} // namespace
} // namespace tallyra
