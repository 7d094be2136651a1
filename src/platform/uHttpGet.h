#pragma once

// One HTTP GET into a device, for the update check. Only "http" and "https" addresses are
// fetched; redirections are followed as long as they do not fall from https to http and stay
// on http or https; the whole request is bounded in time and in size, so a dead or hostile
// server cannot hold the caller for long or fill the disk or the memory:
// - the time bound covers the whole request: an answer that trickles in slowly is stopped
//   when it passes, however often bytes arrive;
// - the body is taken in pieces as it arrives and never more than MaxBytes of it reaches the
//   device (or the buffer of HttpGetLater); an announced length above the bound ends the
//   request before the body is read, and an endless body ends at the bound;
// - the body is asked for without compression, so what is counted is what was sent.
//
// HttpGet runs a local event loop until the request ends (other events of the thread are
// served meanwhile, user input excepted); HttpGetLater returns at once and calls back from
// the event loop. Both must run on a thread with an event dispatcher, normally the main one.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

namespace tallyra {

struct THttpLimits {
  int TimeoutMs = 10'000;          // the whole request, from connecting to the last byte
  std::int64_t MaxBytes = 1 << 24; // the response body
  int MaxRedirects = 5;
};

// Writes the response body of a successful GET of Url into Body. On failure (no
// connection, an error status, a redirection loop, the time or size bound passed, a write
// error, an address that is not http or https) returns false and sets ErrorText to a
// message for the user; what was written so far stays in Body.
[[nodiscard]] bool HttpGet(const QString& Url, QIODevice& Body, QString& ErrorText,
                           const THttpLimits& Limits = {});

// The same GET without waiting: Done is called once, later, from the event loop, with the
// body and an empty ErrorText, or with the failure's message (and no body).
using THttpDone = std::function<void(const QByteArray& Body, const QString& ErrorText)>;
void HttpGetLater(const QString& Url, THttpDone Done, const THttpLimits& Limits = {});

} // namespace tallyra
