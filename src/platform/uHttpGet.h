#pragma once

// One HTTP GET into a device, for the update check. Only "http" and "https" addresses are
// fetched; redirections are followed as long as they do not fall from https to http; the
// whole request is bounded in time and in size, so a dead or hostile server cannot hold the
// caller for long or fill the disk.
//
// The call runs a local event loop until the request ends (other events of the thread are
// served meanwhile, user input excepted), so it must run on a thread with an event
// dispatcher, normally the main thread.

#include <QString>

#include <cstdint>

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

} // namespace tallyra
