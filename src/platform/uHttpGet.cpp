#include "platform/uHttpGet.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tallyra {

namespace {

bool AllowedScheme(const QUrl& Url) {
  const QString scheme = Url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

bool HttpGet(const QString& Url, QIODevice& Body, QString& ErrorText, const THttpLimits& Limits) {
  const QUrl url(Url, QUrl::StrictMode);
  if (!url.isValid() || !AllowedScheme(url) || url.host().isEmpty()) {
    ErrorText = QStringLiteral("Only http and https addresses can be fetched");
    return false;
  }

  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(Limits.MaxRedirects);
  QNetworkReply* reply = manager.get(request);

  QEventLoop loop;
  QString failure;
  std::int64_t received = 0;
  const auto fail = [&](const QString& Text) {
    if (failure.isEmpty())
      failure = Text;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& Target) {
    if (!AllowedScheme(Target))
      fail(QStringLiteral("Redirection to %1 refused").arg(Target.toDisplayString()));
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    // Redirection bodies are not the answer; Qt hands on only the final response's data.
    const QByteArray data = reply->readAll();
    received += data.size();
    if (received > Limits.MaxBytes)
      fail(QStringLiteral("The answer is larger than %1 bytes").arg(Limits.MaxBytes));
    else if (Body.write(data) != data.size())
      fail(QStringLiteral("Writing the answer failed: %1").arg(Body.errorString()));
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, reply, [&] {
    fail(QStringLiteral("No answer within %1 seconds").arg(Limits.TimeoutMs / 1000.0));
  });
  timeout.start(Limits.TimeoutMs);
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  timeout.stop();

  if (failure.isEmpty() && reply->error() == QNetworkReply::NoError) {
    const QByteArray rest = reply->readAll();
    received += rest.size();
    if (received > Limits.MaxBytes)
      failure = QStringLiteral("The answer is larger than %1 bytes").arg(Limits.MaxBytes);
    else if (Body.write(rest) != rest.size())
      failure = QStringLiteral("Writing the answer failed: %1").arg(Body.errorString());
  }
  if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
    failure = reply->errorString();
  delete reply;
  if (!failure.isEmpty()) {
    ErrorText = failure;
    return false;
  }
  return true;
}

} // namespace tallyra
