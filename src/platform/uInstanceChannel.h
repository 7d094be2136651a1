#pragma once

// The single-instance channel: a local socket private to the user, at a path the caller
// names. The first program to listen on a path owns it; a later start hands its command
// line over the socket and ends.
//
// What a caller may rely on:
// - Listen only uses a socket path whose folder is a real folder (not a symbolic link) of
//   the user's own that no group or other user can enter; PrivateFolder finds such a
//   folder. The socket file itself is accessible to the user only.
// - A socket file left by a crashed owner does not keep a new start out: when nobody
//   answers on it, it is taken over. A live owner is never taken over.
// - Only programs of the same user are heard: the peer's credentials are read when a
//   connection is accepted, and a connection of another user is closed unheard. A sender
//   likewise delivers only to a listener of its own user.
// - A message is a list of texts (for the program: a later start's arguments), sent in one
//   frame with a length prefix, one frame per connection. Received is called only for a
//   whole, well-formed frame of at most MaxMessageBytes. A frame that is too large,
//   malformed, cut short by a disconnection or not complete within the connection time
//   limit is dropped (the connection is closed and a line goes to the log hook); the
//   listener goes on serving the next connection.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace tallyra {

class TInstanceChannel : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 MaxMessageBytes = 1 << 20;
  // How long a connection may take to deliver its frame before it is closed.
  static constexpr int ConnectionTimeoutMs = 5000;

  using TReceived = std::function<void(const QStringList& Message)>;
  // Takes one line about a refused connection or a dropped frame (English, for the log).
  using TLogLine = std::function<void(const QString& Line)>;

  explicit TInstanceChannel(QObject* Parent = nullptr);
  ~TInstanceChannel() override;
  TInstanceChannel(const TInstanceChannel&) = delete;
  TInstanceChannel& operator=(const TInstanceChannel&) = delete;

  // The folder for the user's sockets: $XDG_RUNTIME_DIR when it is set, absolute and private
  // to the user; otherwise <$TMPDIR or /tmp>/<Name>-<uid>, made with mode 0700 when missing.
  // True with Folder (ending in "/") when that folder passes CheckPrivateFolder; false with
  // ErrorText (and the refused folder in Folder) otherwise. A folder is never repaired
  // (no chmod), and one owned by someone else is never used.
  [[nodiscard]] static bool PrivateFolder(const QString& Name, QString& Folder, QString& ErrorText);
  // Empty when Folder (not followed when it is a symbolic link) is a folder owned by Owner
  // that gives no access to group or others; else the reason for the user.
  [[nodiscard]] static QString CheckPrivateFolder(const QString& Folder, uid_t Owner);

  // Hands Message to a program of this user listening at SocketPath. True when it was
  // delivered (the receiver confirmed it); false when nobody (or another user) listens there.
  [[nodiscard]] static bool Send(const QString& SocketPath, const QStringList& Message,
                                 int TimeoutMs = 3000);

  // The payload of a frame that carries Message.
  [[nodiscard]] static QByteArray EncodeMessage(const QStringList& Message);
  // Reads a received payload into Message; false when it is no well-formed list of texts
  // (Message is then to be ignored). Whatever the payload holds, this never throws.
  [[nodiscard]] static bool DecodeMessage(const QByteArray& Payload, QStringList& Message);

  // Starts listening at SocketPath, an absolute path in a private folder, taking over a stale
  // socket file. Every message received is handed to Received on this object's thread.
  // False with ErrorText when listening is impossible or the folder is not private.
  [[nodiscard]] bool Listen(const QString& SocketPath, TReceived Received, QString& ErrorText);
  // Stops listening and removes the socket file.
  void Close();
  [[nodiscard]] bool Listening() const;

  // Where lines about refused connections and dropped frames go; none by default.
  void SetLog(TLogLine Log);
  // The user whose connections are heard (tests; by default the effective user of the
  // program, which is what the kernel reports for a peer).
  void SetPeerUid(uid_t Uid);
  // The connection time limit (tests; ConnectionTimeoutMs by default).
  void SetConnectionTimeout(int TimeoutMs);

private:
  void Accept();
  void Serve(QLocalSocket* Socket);
  void ReadFrame(QLocalSocket* Socket);
  void Drop(QLocalSocket* Socket, const QString& Reason);
  void Log(const QString& Line) const;

  std::unique_ptr<QLocalServer> FServer;
  TReceived FReceived;
  TLogLine FLog;
  uid_t FPeerUid;
  int FConnectionTimeoutMs = ConnectionTimeoutMs;
};

} // namespace tallyra
