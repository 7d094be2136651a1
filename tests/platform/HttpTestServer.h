#pragma once

// A tiny HTTP server on 127.0.0.1 for the update-check tests: each path has one fixed raw
// response; unknown paths get 404; with Silent set it accepts connections and never answers.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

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

  bool Silent = false;
  int Requests = 0;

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
        const QByteArray path = request.split(' ').value(1);
        FBuffers.remove(socket);
        socket->write(FResponses.value(
            path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
      });
    }
  }

  QTcpServer FServer;
  QMap<QByteArray, QByteArray> FResponses;
  QMap<QTcpSocket*, QByteArray> FBuffers;
};

} // namespace tallyra::test
