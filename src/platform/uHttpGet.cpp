#include "platform/uHttpGet.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace tallyra {

namespace {

// The most taken from the reply at once, and the most Qt holds for it unread.
constexpr qint64 ReadPieceBytes = 64 * 1024;

bool AllowedScheme(const QUrl& Url) {
  const QString scheme = Url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Starts the GET: Write takes each piece of the body (false: it could not be kept), Finish
// is called once, from the event loop, with the failure ("" for success). The manager,
// reply and timer are freed after Finish.
void StartGet(const QString& Url, const THttpLimits& Limits,
              std::function<bool(const QByteArray&, QString&)> Write,
              std::function<void(const QString&)> Finish) {
  const QUrl url(Url, QUrl::StrictMode);
  if (!url.isValid() || !AllowedScheme(url) || url.host().isEmpty()) {
    QTimer::singleShot(
        0, [Finish] { Finish(QStringLiteral("Only http and https addresses can be fetched")); });
    return;
  }
  auto* manager = new QNetworkAccessManager;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(Limits.MaxRedirects);
  // Qt would unpack a compressed answer by itself, and a few kilobytes can unpack to
  // gigabytes before the size bound sees them: the body is asked for as it is.
  request.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* reply = manager->get(request);
  // Qt stops reading from the connection while this much is waiting to be taken, so an
  // answer that comes faster than it is taken does not pile up in memory.
  reply->setReadBufferSize(ReadPieceBytes);
  auto* timeout = new QTimer(reply);
  struct TState {
    QString Failure;
    std::int64_t Received = 0;
  };
  auto state = std::make_shared<TState>();
  const auto fail = [reply, state](const QString& Text) {
    if (state->Failure.isEmpty())
      state->Failure = Text;
    reply->abort();
  };
  const auto tooLarge = [Limits] {
    return QStringLiteral("The answer is larger than %1 bytes").arg(Limits.MaxBytes);
  };
  // Nothing beyond MaxBytes reaches Write: the piece that would pass the bound ends the
  // request instead.
  const auto take = [state, Limits, Write, fail, tooLarge](const QByteArray& Data) {
    state->Received += Data.size();
    QString error;
    if (state->Received > Limits.MaxBytes)
      fail(tooLarge());
    else if (!Write(Data, error))
      fail(QStringLiteral("Writing the answer failed: %1").arg(error));
  };
  // Reads what is there in pieces, at most one byte more than the bound allows, so that a
  // large answer is never held whole.
  const auto takeAvailable = [reply, state, Limits, take] {
    while (state->Failure.isEmpty() && reply->bytesAvailable() > 0) {
      const qint64 room = Limits.MaxBytes - state->Received + 1;
      take(reply->read(qBound<qint64>(1, room, ReadPieceBytes)));
    }
  };
  QObject::connect(reply, &QNetworkReply::redirected, reply, [fail](const QUrl& Target) {
    if (!AllowedScheme(Target))
      fail(QStringLiteral("Redirection to %1 refused").arg(Target.toDisplayString()));
  });
  // An announced length above the bound ends the request before the body is read.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, Limits, fail, tooLarge] {
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (known && length > Limits.MaxBytes && (status < 300 || status >= 400))
      fail(tooLarge());
  });
  // Redirection bodies are not the answer; Qt hands on only the final response's data.
  QObject::connect(reply, &QNetworkReply::readyRead, reply, takeAvailable);
  // One bound for the whole request: bytes that trickle in do not extend it.
  QObject::connect(timeout, &QTimer::timeout, reply, [fail, Limits] {
    fail(QStringLiteral("No complete answer within %1 seconds").arg(Limits.TimeoutMs / 1000.0));
  });
  QObject::connect(reply, &QNetworkReply::finished, manager,
                   [manager, reply, timeout, state, takeAvailable, Finish] {
                     timeout->stop();
                     if (state->Failure.isEmpty() && reply->error() == QNetworkReply::NoError)
                       takeAvailable();
                     if (state->Failure.isEmpty() && reply->error() != QNetworkReply::NoError)
                       state->Failure = reply->errorString();
                     reply->deleteLater();
                     manager->deleteLater();
                     Finish(state->Failure);
                   });
  timeout->setSingleShot(true);
  timeout->start(Limits.TimeoutMs);
}

} // namespace

bool HttpGet(const QString& Url, QIODevice& Body, QString& ErrorText, const THttpLimits& Limits) {
  QEventLoop loop;
  bool finished = false;
  QString failure;
  StartGet(
      Url, Limits,
      [&Body](const QByteArray& Data, QString& Error) {
        if (Body.write(Data) == Data.size())
          return true;
        Error = Body.errorString();
        return false;
      },
      [&](const QString& Failure) {
        failure = Failure;
        finished = true;
        loop.quit();
      });
  if (!finished)
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!failure.isEmpty()) {
    ErrorText = failure;
    return false;
  }
  return true;
}

void HttpGetLater(const QString& Url, THttpDone Done, const THttpLimits& Limits) {
  auto body = std::make_shared<QByteArray>();
  StartGet(
      Url, Limits,
      [body](const QByteArray& Data, QString&) {
        body->append(Data);
        return true;
      },
      [body, Done](const QString& Failure) {
        Done(Failure.isEmpty() ? *body : QByteArray(), Failure);
      });
}

} // namespace tallyra
