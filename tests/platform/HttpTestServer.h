#pragma once

// A tiny HTTP server on 127.0.0.1 for the update-check tests: each path has one fixed raw
// response, or a stream that does not end by itself; unknown paths get 404; with Silent set
// it accepts connections and never answers.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tallyra::test {

class HttpTestServer {
public:
  HttpTestServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] { Accept(); });
  }

  [[nodiscard]] QString Address(const QString& Folder = QStringLiteral("/")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(Folder);
  }

  static QByteArray Ok(const QByteArray& Body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body;
  }
  static QByteArray Redirect(const QByteArray& Location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + Location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }

  void Answer(const QByteArray& Path, const QByteArray& Response) { FResponses[Path] = Response; }

  // Answers Path with Head and then Piece again and again, every IntervalMs (0: as fast as
  // the client takes it), for as long as the client stays connected.
  void Stream(const QByteArray& Path, const QByteArray& Head, const QByteArray& Piece,
              int IntervalMs) {
    FStreams[Path] = {Head, Piece, IntervalMs};
  }
  // A status line and headers for Stream: an answer of a length it never reaches, one whose
  // end is the end of the connection, and a chunked one.
  static QByteArray LengthHead(qint64 Length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(Length) + "\r\nConnection: close\r\n\r\n";
  }
  static QByteArray UntilCloseHead() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
  }
  static QByteArray ChunkedHead() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  }
  static QByteArray Chunk(const QByteArray& Data) {
    return QByteArray::number(Data.size(), 16) + "\r\n" + Data + "\r\n";
  }

  bool Silent = false;
  int Requests = 0;
  // The last request as it came, head and all.
  QByteArray LastRequest;

private:
  void Accept() {
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        FBuffers[socket] += socket->readAll();
        const QByteArray& request = FBuffers[socket];
        if (!request.contains("\r\n\r\n") || Silent)
          return;
        ++Requests;
        LastRequest = request;
        const QByteArray path = request.split(' ').value(1);
        FBuffers.remove(socket);
        if (FStreams.contains(path)) {
          StartStream(socket, FStreams.value(path));
          return;
        }
        socket->write(FResponses.value(
            path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
      });
    }
  }

  struct TStream {
    QByteArray Head;
    QByteArray Piece;
    int IntervalMs = 0;
  };

  static void StartStream(QTcpSocket* Socket, const TStream& Stream) {
    Socket->write(Stream.Head);
    // The timer belongs to the socket and ends with it, when the client goes away.
    auto* timer = new QTimer(Socket);
    QObject::connect(timer, &QTimer::timeout, Socket, [Socket, Stream] {
      // Only a little is kept waiting, so that the client sets the pace.
      if (Socket->state() == QAbstractSocket::ConnectedState &&
          Socket->bytesToWrite() < 4 * Stream.Piece.size() + 65536)
        Socket->write(Stream.Piece);
    });
    timer->start(Stream.IntervalMs);
  }

  QTcpServer FServer;
  QMap<QByteArray, QByteArray> FResponses;
  QMap<QByteArray, TStream> FStreams;
  QMap<QTcpSocket*, QByteArray> FBuffers;
};

} // namespace tallyra::test
