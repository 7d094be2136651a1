#include "platform/uInstanceChannel.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

namespace tallyra {

namespace {

constexpr char Ack = 'A';

// Whether a program listens on the name.
bool Answers(const QString& SocketName) {
  QLocalSocket socket;
  socket.connectToServer(SocketName);
  return socket.waitForConnected(500);
}

} // namespace

TInstanceChannel::TInstanceChannel(QObject* Parent) : QObject(Parent) {}

TInstanceChannel::~TInstanceChannel() {
  Close();
}

QByteArray TInstanceChannel::EncodeMessage(const QStringList& Message) {
  QByteArray payload;
  QDataStream stream(&payload, QIODevice::WriteOnly);
  stream.setVersion(QDataStream::Qt_6_4);
  stream << Message;
  return payload;
}

bool TInstanceChannel::DecodeMessage(const QByteArray& Payload, QStringList& Message) {
  // The list is read text by text: Qt's own list reader reserves room for the count it reads
  // before any text arrives, so ten bytes could ask for many gigabytes.
  Message.clear();
  QDataStream stream(Payload);
  stream.setVersion(QDataStream::Qt_6_4);
  quint32 count = 0;
  stream >> count;
  // Every text takes at least its four-byte length.
  if (stream.status() != QDataStream::Ok || count > (Payload.size() - 4) / 4)
    return false;
  for (quint32 i = 0; i < count; ++i) {
    QString text;
    stream >> text;
    if (stream.status() != QDataStream::Ok) {
      Message.clear();
      return false;
    }
    Message.append(text);
  }
  return true;
}

bool TInstanceChannel::Send(const QString& SocketName, const QStringList& Message, int TimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(SocketName);
  if (!socket.waitForConnected(TimeoutMs))
    return false;
  const QByteArray payload = EncodeMessage(Message);
  QByteArray frame;
  {
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << static_cast<qint64>(payload.size());
  }
  frame += payload;
  socket.write(frame);
  if (!socket.waitForBytesWritten(TimeoutMs))
    return false;
  // The owner confirms after reading the whole frame, so the sender may end right away.
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(TimeoutMs))
      return false;
  char answer = 0;
  return socket.getChar(&answer) && answer == Ack;
}

bool TInstanceChannel::Listen(const QString& SocketName, TReceived Received, QString& ErrorText) {
  Close();
  // Listening with access options replaces an existing socket file, a live owner's too.
  if (Answers(SocketName)) {
    ErrorText = QStringLiteral("Another program listens on %1").arg(SocketName);
    return false;
  }
  FReceived = std::move(Received);
  FServer = std::make_unique<QLocalServer>();
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(SocketName)) {
    // A name in use that nobody answered on is the socket file of a crashed owner.
    const bool stale = FServer->serverError() == QAbstractSocket::AddressInUseError &&
                       QLocalServer::removeServer(SocketName);
    if (!stale || !FServer->listen(SocketName)) {
      ErrorText = FServer->errorString();
      FServer.reset();
      return false;
    }
  }
  connect(FServer.get(), &QLocalServer::newConnection, this, &TInstanceChannel::Accept);
  return true;
}

void TInstanceChannel::Close() {
  if (FServer) {
    FServer->close();
    FServer.reset();
  }
}

bool TInstanceChannel::Listening() const {
  return FServer && FServer->isListening();
}

void TInstanceChannel::Accept() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      constexpr qint64 header = sizeof(qint64);
      if (socket->bytesAvailable() < header)
        return;
      qint64 size = 0;
      {
        const QByteArray head = socket->peek(header);
        QDataStream stream(head);
        stream.setVersion(QDataStream::Qt_6_4);
        stream >> size;
      }
      if (size < 0 || size > MaxMessageBytes) {
        socket->abort();
        return;
      }
      if (socket->bytesAvailable() < header + size)
        return;
      socket->read(header);
      QStringList message;
      const bool decoded = DecodeMessage(socket->read(size), message);
      socket->putChar(Ack);
      socket->flush();
      if (decoded && FReceived)
        FReceived(message);
    });
  }
}

} // namespace tallyra
