#pragma once

// TWavePlayer, the program's sound output: plays the samples of an in-memory wave through
// Qt's QAudioSink on the default audio output, one sound at a time.
//
// Callers may rely on:
// - Every call returns at once; the sound plays while the event loop runs. The player keeps
//   its own copy of the samples, so the wave may be freed at any time.
// - A new sound stops the one playing; a finished sound releases the audio device.
// - Without an audio device (a server, a CI machine), or when the device cannot be opened,
//   the first play logs the reason once at mlWarning and every later call plays nothing and
//   reports nothing, until the desktop announces a change of its audio outputs.
// - A wave the device cannot take (compressed samples, an unknown sample size) is logged at
//   mlWarning and skipped; a sound file that does not exist returns ENOENT.

#include "sound/uWave.h"

#include <QAudioDevice>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAudioSink;
class QBuffer;
class QMediaDevices;

namespace tallyra {

class TWavePlayer final : public QObject, public TSoundOutput {
  Q_OBJECT
public:
  // The device to play on, asked before each sound (tests give a null device).
  using TDeviceSource = std::function<QAudioDevice()>;

  // Device: empty for the desktop's default audio output.
  explicit TWavePlayer(TDeviceSource Device = {}, QObject* Parent = nullptr);
  ~TWavePlayer() override;
  TWavePlayer(const TWavePlayer&) = delete;
  TWavePlayer& operator=(const TWavePlayer&) = delete;

  std::uint32_t PlayWave(const TWave& Wave) override;
  std::uint32_t PlayFile(const std::string& FileName) override;
  std::uint32_t Stop() override;

  // A sound is being played.
  [[nodiscard]] bool Playing() const { return FSink != nullptr; }
  // Playing failed for want of a device; nothing is tried until the outputs change.
  [[nodiscard]] bool Silent() const { return FSilent; }

private:
  // Gives up playing for now and logs Reason, once.
  void GoSilent(const QString& Reason);
  void SinkStateChanged(QAudioSink* Sink);
  // Stops the sink and frees it once Qt is done with it.
  void Release();

  TDeviceSource FDevice;
  std::unique_ptr<QMediaDevices> FDevices; // watches for new outputs while silent
  QAudioSink* FSink = nullptr;
  QBuffer* FBuffer = nullptr;
  bool FSilent = false;
};

} // namespace tallyra
