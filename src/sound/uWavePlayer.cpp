/*
 * Plays one wave at a time by letting a QAudioSink pull its samples from a QBuffer while the event
 * loop runs. PlayWave drops the current sound, checks format and device, then starts a new sink.
 * The sink's state changes come back to SinkStateChanged, which releases sink and buffer once the
 * samples run out or the output fails. FSink doubles as the sign that a sound is playing, and
 * FSilent makes later plays return early after a device failure.
 */
#include "sound/uWavePlayer.h"

#include "log/uLog.h"
#include "storage/uFiles.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <cerrno>

namespace tallyra {

namespace {

QAudioFormat::SampleFormat SampleFormatOf(std::uint16_t BitsPerSample) {
  switch (BitsPerSample) {
  case 8:
    return QAudioFormat::UInt8;
  case 16:
    return QAudioFormat::Int16;
  case 32:
    return QAudioFormat::Int32;
  default:
    return QAudioFormat::Unknown;
  }
}

QString FormatText(const TWaveFormatChunk& Format) {
  return QStringLiteral("format tag %1, %2 Hz, %3 channels, %4 bits")
      .arg(Format.FormatTag)
      .arg(Format.SampleRate)
      .arg(Format.Channels)
      .arg(Format.BitsPerSample);
}

} // namespace

TWavePlayer::TWavePlayer(TDeviceSource Device, QObject* Parent)
    : QObject(Parent), FDevice(std::move(Device)) {}

TWavePlayer::~TWavePlayer() {
  Release();
}

std::uint32_t TWavePlayer::PlayWave(const TWave& Wave) {
  Release();
  if (FSilent)
    return 0;
  const TWaveFormatChunk& wave = Wave.Format();
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(wave.SampleRate));
  format.setChannelCount(wave.Channels);
  format.setSampleFormat(SampleFormatOf(wave.BitsPerSample));
  // A sample size without a Qt counterpart, such as 24 bits, became Unknown above and makes the
  // format invalid here. A valid format also has a frame size above zero, which the division below
  // needs.
  if (wave.FormatTag != WAVE_FORMAT_PCM || !format.isValid() || wave.SampleRate > INT32_MAX) {
    MainLogAdd(QStringLiteral("A sound of ") + FormatText(wave) + QStringLiteral(" is not played."),
               mlWarning);
    return 0;
  }
  // Whole frames only: a cut frame at the end of a damaged file would shift the channels.
  const std::int64_t frameBytes = format.bytesPerFrame();
  // In 16-bit stereo a frame is 4 bytes, so 4099 bytes of data give 4099 / 4 * 4 = 4096.
  const std::int64_t bytes =
      static_cast<std::int64_t>(Wave.Data().size()) / frameBytes * frameBytes;
  if (bytes == 0)
    return 0;

  const QAudioDevice device = FDevice ? FDevice() : QMediaDevices::defaultAudioOutput();
  if (device.isNull()) {
    GoSilent(QStringLiteral("no audio output device was found"));
    return 0;
  }
  if (!device.isFormatSupported(format)) {
    MainLogAdd(QStringLiteral("The audio output ") + device.description() +
                   QStringLiteral(" cannot play a sound of ") + FormatText(wave) + QLatin1Char('.'),
               mlWarning);
    return 0;
  }

  FBuffer = new QBuffer(this);
  FBuffer->setData(reinterpret_cast<const char*>(Wave.Data().data()),
                   static_cast<qsizetype>(bytes));
  FBuffer->open(QIODevice::ReadOnly);
  QAudioSink* sink = new QAudioSink(device, format, this);
  FSink = sink;
  connect(sink, &QAudioSink::stateChanged, this, [this, sink] { SinkStateChanged(sink); });
  sink->start(FBuffer);
  // A start can fail at once. If the signal already reached SinkStateChanged during start, FSink
  // is null by now and the failure is not handled twice.
  if (FSink == sink && sink->error() != QAudio::NoError)
    SinkStateChanged(sink);
  return 0;
}

std::uint32_t TWavePlayer::PlayFile(const std::string& FileName) {
  // The current sound ends even when the new file turns out to be missing.
  Release();
  if (FSilent)
    return 0;
  if (!FileExistsExpanded(FileName) || FolderExistsExpanded(FileName))
    return ENOENT;
  TWave wave;
  wave.ReadFromFile(FileName);
  return PlayWave(wave);
}

std::uint32_t TWavePlayer::Stop() {
  Release();
  return 0;
}

void TWavePlayer::GoSilent(const QString& Reason) {
  if (FSilent)
    return;
  FSilent = true;
  MainLogAdd(QStringLiteral("No sound is played: ") + Reason + QLatin1Char('.'), mlWarning);
  // A device plugged in later (or a sound server started) ends the silence.
  if (!FDevice && !FDevices) {
    FDevices = std::make_unique<QMediaDevices>();
    connect(FDevices.get(), &QMediaDevices::audioOutputsChanged, this, [this] { FSilent = false; });
  }
}

void TWavePlayer::SinkStateChanged(QAudioSink* Sink) {
  if (Sink != FSink)
    return;
  // Taken before Release stops the sink, so that the messages below judge the error that ended the
  // sound.
  const QAudio::Error error = Sink->error();
  switch (Sink->state()) {
  case QAudio::IdleState:
    // All samples were played.
    Release();
    break;
  case QAudio::StoppedState:
    Release();
    if (error == QAudio::OpenError)
      GoSilent(QStringLiteral("the audio output could not be opened"));
    else if (error == QAudio::FatalError)
      GoSilent(QStringLiteral("the audio output failed"));
    else if (error == QAudio::IOError)
      MainLogAdd(QStringLiteral("A sound stopped: the audio output could not be written."),
                 mlWarning);
    break;
  default:
    break;
  }
}

// FSink is cleared and the signals are cut before stop, because stop changes the state and would
// lead back into SinkStateChanged. Deletion is deferred since this can run inside a signal of that
// same sink.
void TWavePlayer::Release() {
  if (FSink != nullptr) {
    QAudioSink* sink = FSink;
    FSink = nullptr;
    disconnect(sink, nullptr, this, nullptr);
    sink->stop();
    sink->deleteLater();
  }
  if (FBuffer != nullptr) {
    FBuffer->deleteLater();
    FBuffer = nullptr;
  }
}

} // namespace tallyra
