#pragma once

// The single-instance channel: a local socket private to the user, named by the caller.
// The first program to listen on a name owns it; a later start hands its command line over
// the socket and ends. A socket file left by a crashed owner does not keep a new start out:
// when nobody answers on it, it is removed and taken over.
//
// A message is a list of texts (for the program: a later start's arguments), sent in one
// frame with a length prefix; frames larger than MaxMessageBytes are refused.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;

namespace tallyra {

class TInstanceChannel : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 MaxMessageBytes = 1 << 20;

  using TReceived = std::function<void(const QStringList& Message)>;

  explicit TInstanceChannel(QObject* Parent = nullptr);
  ~TInstanceChannel() override;
  TInstanceChannel(const TInstanceChannel&) = delete;
  TInstanceChannel& operator=(const TInstanceChannel&) = delete;

  // Hands Message to a program listening on SocketName. True when it was delivered (the
  // receiver confirmed it); false when nobody listens there.
  [[nodiscard]] static bool Send(const QString& SocketName, const QStringList& Message,
                                 int TimeoutMs = 3000);

  // The payload of a frame that carries Message.
  [[nodiscard]] static QByteArray EncodeMessage(const QStringList& Message);
  // Reads a received payload into Message; false when it is no well-formed list of texts
  // (Message is then to be ignored). Whatever the payload holds, this never throws.
  [[nodiscard]] static bool DecodeMessage(const QByteArray& Payload, QStringList& Message);
  // Starts listening on SocketName (only the user may connect), taking over a stale socket
  // file. Every message received is handed to Received on this object's thread. False with
  // ErrorText when listening is impossible.
  [[nodiscard]] bool Listen(const QString& SocketName, TReceived Received, QString& ErrorText);
  // Stops listening and removes the socket file.
  void Close();
  [[nodiscard]] bool Listening() const;

private:
  void Accept();

  std::unique_ptr<QLocalServer> FServer;
  TReceived FReceived;
};

} // namespace tallyra
