/*
 * Runs HttpGet and HttpGetLater against a local server to show that size and time bounds hold for
 * bodies that are too long, endless or slow. Each test registers a path on FServer, fetches it
 * with a bound of 64 KiB, and checks the error text and the body. The server runs in the test's
 * thread, so its answers go out only while the fetch, or the test's own loop, serves events.
 */
#include "platform/uHttpGet.h"

#include "platform/HttpTestServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

constexpr std::int64_t Bound = 64 * 1024;

// A body that remembers the most it ever held.
class MeasuredBody : public QBuffer {
public:
  MeasuredBody() { open(QIODevice::WriteOnly); }
  qint64 Largest = 0;

protected:
  qint64 writeData(const char* Data, qint64 Size) override {
    const qint64 written = QBuffer::writeData(Data, Size);
    // Taken after each write, so a peak counts even if the buffer is emptied later.
    Largest = std::max(Largest, buffer().size());
    return written;
  }
};

class HttpGetBounds : public ::testing::Test {
protected:
  // Fetches Path with the size bound and a time bound of TimeoutMs; the failure's text, or
  // an empty one.
  QString Fetch(const QByteArray& Path, int TimeoutMs = 30'000) {
    THttpLimits limits;
    limits.MaxBytes = Bound;
    limits.TimeoutMs = TimeoutMs;
    QString error;
    if (HttpGet(FServer.Address(QString::fromLatin1(Path)), FBody, error, limits))
      return {};
    return error;
  }

  test::HttpTestServer FServer;
  MeasuredBody FBody;
};

TEST_F(HttpGetBounds, AnAnswerOfTenMegabytesIsRefusedWithoutBeingHeld) {
  FServer.Answer("/big", test::HttpTestServer::Ok(QByteArray(10 * 1024 * 1024, '1')));
  const QString error = Fetch("/big");
  EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
  EXPECT_LE(FBody.Largest, Bound);
}

TEST_F(HttpGetBounds, AnEndlessBodyWithoutALengthEndsAtTheSizeBound) {
  FServer.Stream("/endless", test::HttpTestServer::UntilCloseHead(), QByteArray(16 * 1024, '1'), 0);
  const QString error = Fetch("/endless");
  EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
  EXPECT_LE(FBody.Largest, Bound);
  // Without a Content-Length the excess shows only as bytes arrive, so some must have reached the
  // body.
  EXPECT_GT(FBody.Largest, 0);
}

TEST_F(HttpGetBounds, AnEndlessChunkedBodyEndsAtTheSizeBound) {
  FServer.Stream("/chunked", test::HttpTestServer::ChunkedHead(),
                 test::HttpTestServer::Chunk(QByteArray(16 * 1024, '1')), 0);
  const QString error = Fetch("/chunked");
  EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
  EXPECT_LE(FBody.Largest, Bound);
}

TEST_F(HttpGetBounds, ATrickleIsStoppedByTheBoundOfTheWholeRequest) {
  // A byte every 20 ms: a time limit per read would never pass.
  FServer.Stream("/slow", test::HttpTestServer::LengthHead(1000) + "1", "1", 20);
  const QString error = Fetch("/slow", 400);
  EXPECT_TRUE(error.contains(QStringLiteral("within 0.4 seconds"))) << error.toStdString();
  EXPECT_LE(FBody.Largest, 1000);
}

TEST_F(HttpGetBounds, TheBodyIsAskedForUncompressed) {
  // A compressed body is taken as it is sent; Qt does not unpack it past the bound.
  const QByteArray packed = qCompress(QByteArray(10 * 1024 * 1024, '\0')).mid(4);
  // Packed, the body must fit the bound, or the fetch would fail for its size.
  ASSERT_LT(packed.size(), Bound);
  FServer.Answer("/packed", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
                                QByteArray::number(packed.size()) +
                                "\r\nConnection: close\r\n\r\n" + packed);
  EXPECT_EQ(Fetch("/packed"), QString());
  EXPECT_TRUE(FServer.LastRequest.contains("Accept-Encoding: identity\r\n"))
      << FServer.LastRequest.constData();
  EXPECT_EQ(FBody.buffer(), packed);
}

TEST_F(HttpGetBounds, TheLaterGetKeepsNoMoreThanTheBoundOfAnEndlessBody) {
  FServer.Stream("/endless", test::HttpTestServer::UntilCloseHead(), QByteArray(16 * 1024, '1'), 0);
  THttpLimits limits;
  limits.MaxBytes = Bound;
  limits.TimeoutMs = 30'000;
  bool done = false;
  // Not empty, so that the final check shows the callback passed an empty body.
  QByteArray body("not called");
  QString error;
  HttpGetLater(
      FServer.Address(QStringLiteral("/endless")),
      [&](const QByteArray& Body, const QString& Error) {
        body = Body;
        error = Error;
        done = true;
      },
      limits);
  // Twice the request's own 30 seconds, so its time bound acts before the loop gives up.
  const QDeadlineTimer deadline(60'000);
  while (!done && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(done);
  EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
  EXPECT_TRUE(body.isEmpty());
}

} // namespace
} // namespace tallyra
