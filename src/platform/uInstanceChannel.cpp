#include "platform/uInstanceChannel.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

constexpr char Ack = 'A';

// Whether a program listens at the path.
bool Answers(const QString& SocketPath) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath);
  return socket.waitForConnected(500);
}

// The user on the other end of a connected local socket, as the kernel saw it at connecting.
bool PeerUid(qintptr Descriptor, uid_t& Uid) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(static_cast<int>(Descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
          0 ||
      size != sizeof(credentials))
    return false;
  Uid = credentials.uid;
  return true;
}

QString WithoutSlash(QString Folder) {
  while (Folder.size() > 1 && Folder.endsWith(QLatin1Char('/')))
    Folder.chop(1);
  return Folder;
}

QString ErrnoText(int Code) {
  return QString::fromLocal8Bit(std::strerror(Code));
}

} // namespace

TInstanceChannel::TInstanceChannel(QObject* Parent) : QObject(Parent), FPeerUid(::geteuid()) {}

TInstanceChannel::~TInstanceChannel() {
  Close();
}

QString TInstanceChannel::CheckPrivateFolder(const QString& Folder, uid_t Owner) {
  struct stat info {};
  if (::lstat(QFile::encodeName(WithoutSlash(Folder)).constData(), &info) != 0)
    return QStringLiteral("The folder %1 cannot be examined: %2").arg(Folder, ErrnoText(errno));
  if (S_ISLNK(info.st_mode))
    return QStringLiteral("%1 is a symbolic link, not a private folder").arg(Folder);
  if (!S_ISDIR(info.st_mode))
    return QStringLiteral("%1 is not a folder").arg(Folder);
  if (info.st_uid != Owner)
    return QStringLiteral("The folder %1 belongs to another user (uid %2)")
        .arg(Folder)
        .arg(info.st_uid);
  if ((info.st_mode & 077) != 0)
    return QStringLiteral("Other users have access to the folder %1 (mode %2)")
        .arg(Folder)
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
  return {};
}

bool TInstanceChannel::PrivateFolder(const QString& Name, QString& Folder, QString& ErrorText) {
  const uid_t uid = ::geteuid();
  const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
  if (QDir::isAbsolutePath(runtime) && CheckPrivateFolder(runtime, uid).isEmpty()) {
    Folder = WithoutSlash(runtime) + QLatin1Char('/');
    return true;
  }
  QString temp = QFile::decodeName(qgetenv("TMPDIR"));
  if (!QDir::isAbsolutePath(temp))
    temp = QStringLiteral("/tmp");
  const QString folder =
      WithoutSlash(temp) + QLatin1Char('/') + Name + QLatin1Char('-') + QString::number(uid);
  Folder = folder + QLatin1Char('/');
  // Made by us or found: either way it is checked, since someone else may have made it first.
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
    ErrorText = QStringLiteral("The folder %1 cannot be made: %2").arg(folder, ErrnoText(errno));
    return false;
  }
  ErrorText = CheckPrivateFolder(folder, uid);
  return ErrorText.isEmpty();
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

bool TInstanceChannel::Send(const QString& SocketPath, const QStringList& Message, int TimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath);
  if (!socket.waitForConnected(TimeoutMs))
    return false;
  // The arguments may name the user's files: they go to the user's own program only.
  uid_t listener = 0;
  if (!PeerUid(socket.socketDescriptor(), listener) || listener != ::geteuid())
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

bool TInstanceChannel::Listen(const QString& SocketPath, TReceived Received, QString& ErrorText) {
  Close();
  const QFileInfo socketFile(SocketPath);
  if (!socketFile.isAbsolute()) {
    ErrorText = QStringLiteral("%1 is no absolute path").arg(SocketPath);
    return false;
  }
  ErrorText = CheckPrivateFolder(socketFile.path(), ::geteuid());
  if (!ErrorText.isEmpty())
    return false;
  // Listening with access options replaces an existing socket file, a live owner's too.
  if (Answers(SocketPath)) {
    ErrorText = QStringLiteral("Another program listens on %1").arg(SocketPath);
    return false;
  }
  FReceived = std::move(Received);
  FServer = std::make_unique<QLocalServer>();
  // Qt binds in a new folder beside the path, sets the socket's mode to 0700 and moves it in
  // place, so the socket file is never open to others, whatever the umask.
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(SocketPath)) {
    // A path in use that nobody answered on is the socket file of a crashed owner.
    const bool stale = FServer->serverError() == QAbstractSocket::AddressInUseError &&
                       QLocalServer::removeServer(SocketPath);
    if (!stale || !FServer->listen(SocketPath)) {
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

void TInstanceChannel::SetLog(TLogLine Log) {
  FLog = std::move(Log);
}

void TInstanceChannel::SetPeerUid(uid_t Uid) {
  FPeerUid = Uid;
}

void TInstanceChannel::SetConnectionTimeout(int TimeoutMs) {
  FConnectionTimeoutMs = TimeoutMs > 0 ? TimeoutMs : ConnectionTimeoutMs;
}

void TInstanceChannel::Log(const QString& Line) const {
  if (FLog)
    FLog(Line);
}

void TInstanceChannel::Accept() {
  while (QLocalSocket* socket = FServer->nextPendingConnection())
    Serve(socket);
}

void TInstanceChannel::Serve(QLocalSocket* Socket) {
  connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
  uid_t peer = 0;
  if (!PeerUid(Socket->socketDescriptor(), peer)) {
    Drop(Socket, QStringLiteral("Single instance channel: the sender of a connection cannot be "
                                "identified (%1); it is refused")
                     .arg(ErrnoText(errno)));
    return;
  }
  if (peer != FPeerUid) {
    Drop(Socket,
         QStringLiteral("Single instance channel: a connection of user %1 is refused").arg(peer));
    return;
  }
  // A sender that connects and never finishes its frame is closed, so that connections do not
  // pile up.
  auto* timer = new QTimer(Socket);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, Socket] {
    Drop(Socket, QStringLiteral("Single instance channel: no whole message within %1 ms; the "
                                "connection is closed")
                     .arg(FConnectionTimeoutMs));
  });
  connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] { ReadFrame(Socket); });
  connect(Socket, &QLocalSocket::disconnected, this, [this, Socket] {
    // Unread bytes at the end are a frame cut short; an empty connection is a mere probe.
    if (Socket->bytesAvailable() > 0)
      Log(QStringLiteral("Single instance channel: a message was cut short (%1 bytes); it is "
                         "dropped")
              .arg(Socket->bytesAvailable()));
  });
  timer->start(FConnectionTimeoutMs);
  if (Socket->bytesAvailable() > 0)
    ReadFrame(Socket);
}

void TInstanceChannel::ReadFrame(QLocalSocket* Socket) {
  constexpr qint64 header = sizeof(qint64);
  if (Socket->bytesAvailable() < header)
    return;
  qint64 size = 0;
  {
    const QByteArray head = Socket->peek(header);
    QDataStream stream(head);
    stream.setVersion(QDataStream::Qt_6_4);
    stream >> size;
  }
  if (size < 0 || size > MaxMessageBytes) {
    Drop(Socket, QStringLiteral("Single instance channel: a message of %1 bytes is refused (at "
                                "most %2)")
                     .arg(size)
                     .arg(MaxMessageBytes));
    return;
  }
  if (Socket->bytesAvailable() < header + size)
    return;
  Socket->skip(header);
  QStringList message;
  if (!DecodeMessage(Socket->read(size), message)) {
    Drop(Socket, QStringLiteral("Single instance channel: a malformed message is dropped"));
    return;
  }
  // One frame per connection: whatever follows it is not read.
  disconnect(Socket, nullptr, this, nullptr);
  if (auto* timer = Socket->findChild<QTimer*>())
    timer->stop();
  // Written at once: the receiver may end the program before its event loop runs again.
  Socket->putChar(Ack);
  Socket->flush();
  Socket->disconnectFromServer();
  if (FReceived)
    FReceived(message);
}

void TInstanceChannel::Drop(QLocalSocket* Socket, const QString& Reason) {
  Log(Reason);
  disconnect(Socket, nullptr, this, nullptr);
  if (auto* timer = Socket->findChild<QTimer*>())
    timer->stop();
  Socket->abort();
  Socket->deleteLater();
}

} // namespace tallyra
