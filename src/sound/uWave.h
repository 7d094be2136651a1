#pragma once

// TWave holds one sound in the RIFF WAVE format in memory, laid out so that the memory block
// is itself a complete wave file: the file's own header and chunks up to its samples, or the
// canonical 44-byte header in front of samples the program made. Beside it stand the small
// players of the program, which hand their work to an installable sound output.
//
// Callers may rely on:
// - Every size and offset in a file is checked against the file's real size: nothing is
//   read outside the file or the block, and memory is claimed only for bytes the file holds
//   (twice as many for expanded G.711 samples).
// - Every malformation is reported (log and message dialog) and reading goes on with what
//   could be read; only a file that is no RIFF WAVE file at all is left after one report.
//   After ReadFromFile, SampleCount frames are really held in Data() (unless WithoutData),
//   whatever the file claimed.
// - A-law and mu-law files come back as 16-bit linear PCM with the canonical header.
// - Sample, ConvertChannels and GetLength accept any format, also a damaged one: what they
//   cannot read gives 0, silence or a length of 0.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tallyra {

// The data of the "fmt " chunk (16 bytes in the file, little-endian).
struct TWaveFormatChunk {
  std::uint16_t FormatTag = 0; // 1 PCM, 2 MS ADPCM, 6 A-law, 7 mu-law, 17 IMA ADPCM
  std::uint16_t Channels = 0;
  std::uint32_t SampleRate = 0; // frames per second
  std::uint32_t BytesPerSecond = 0;
  std::uint16_t BytesPerSample = 0; // bytes of one frame of all channels
  std::uint16_t BitsPerSample = 0;  // bits of one sample of one channel
};

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_ADPCM = 2;
inline constexpr std::uint16_t WAVE_FORMAT_ALAW = 6;
inline constexpr std::uint16_t WAVE_FORMAT_MULAW = 7;
inline constexpr std::uint16_t WAVE_FORMAT_IMA_ADPCM = 17;

// Sizes of the file records: the RIFF header, a chunk header, the format chunk's data and the
// canonical header (RIFF header, "fmt " chunk of 16 bytes, "data" chunk header).
inline constexpr int WaveRIFFHeaderSize = 12;
inline constexpr int WaveChunkSize = 8;
inline constexpr int WaveFormatChunkSize = 16;
inline constexpr int CompleteWaveSize = 44;

class TWave {
public:
  // An empty wave without format.
  TWave();
  // An empty PCM wave of this format.
  TWave(std::uint16_t Channels, std::uint32_t SampleRate, std::uint16_t BitsPerSample);
  virtual ~TWave();
  TWave(const TWave&) = delete;
  TWave& operator=(const TWave&) = delete;

  // Replaces the content by the wave file FileName (relative names are taken from the
  // program's folder). A file that cannot be opened changes nothing; the file layer has
  // reported it.
  void ReadFromFile(const std::string& FileName);

  // Sizes the block for Value frames of the current format behind the canonical header. The
  // samples held so far are kept as far as they fit; new ones are zero bytes.
  void SetSampleCount(std::int64_t Value);
  [[nodiscard]] std::int64_t SampleCount() const { return FSampleCount; }
  [[nodiscard]] const TWaveFormatChunk& Format() const { return FFormat; }

  // Sample of frame Index in Channel: an 8-bit sample unsigned (128 is silence), a 16- or
  // 32-bit one signed; 0 for other sample sizes and for a frame or channel not held.
  [[nodiscard]] std::int32_t Sample(std::int64_t Index, int Channel) const;

  // A new wave of NewChannels channels with this wave's rate, sample size and frame count.
  // Left and Right are volumes in 16.16 fixed point (65536 keeps the level); results are
  // truncated toward zero and held within the sample range. Only 8- and 16-bit samples of
  // one or two channels are converted; anything else gives silent zero bytes.
  [[nodiscard]] std::unique_ptr<TWave> ConvertChannels(std::uint16_t NewChannels, std::int32_t Left,
                                                       std::int32_t Right) const;

  // Hands the wave to the sound output, which plays it while the caller goes on; the wave
  // must live until the next sound replaces it. A failure is reported with its error text.
  void Play() const;

  // SampleCount x 1000 / SampleRate rounded to the nearest millisecond (a half rounds up);
  // 0 without a rate.
  [[nodiscard]] std::int64_t GetLength() const;

  // The memory block: a complete wave file image (empty before any samples exist, and after
  // reading WithoutData).
  [[nodiscard]] std::span<const std::uint8_t> Image() const { return PWave; }
  // The sample bytes held in the block (DataBytes of them, or none WithoutData).
  [[nodiscard]] std::span<const std::uint8_t> Data() const;
  // Bytes of sample data: of the file's data chunk as far as the file holds it.
  [[nodiscard]] std::int64_t DataBytes() const { return FDataBytes; }
  // Bytes of the block before the first sample.
  [[nodiscard]] std::int64_t PreDataSize() const { return FPreDataSize; }

  // Reading stops before the samples: only the format and the counts are read.
  bool WithoutData = false;

private:
  struct TReader;

  void Clear();
  // The steps of ReadFromFile; each false ends the reading.
  [[nodiscard]] bool ReadHeader(TReader& Reader);
  void ReadChunks(TReader& Reader);
  [[nodiscard]] bool ReadFormat(TReader& Reader, std::int64_t Start, std::int64_t Size);
  [[nodiscard]] bool ReadFact(TReader& Reader, std::int64_t Start, std::int64_t Size);
  // Notes where the samples are; Bytes: those the file holds from Start.
  void ReadData(TReader& Reader, std::int64_t Start, std::int64_t Bytes);
  void LoadData(TReader& Reader);
  // Checks the format and the count against the data and expands G.711 samples.
  void FinishReading(const TReader& Reader);
  void ExpandG711();
  // Writes the canonical header for the current format and data size at the block's start.
  void WriteCompleteHeader();
  [[nodiscard]] std::span<std::uint8_t> MutableData();

  TWaveFormatChunk FFormat;
  std::int64_t FSampleCount = 0;
  std::int64_t FPreDataSize = 0;
  std::int64_t FDataBytes = 0;
  // The block; the samples start at FPreDataSize.
  std::vector<std::uint8_t> PWave;
};

// Length in milliseconds of the wave file FileName, read WithoutData; 0 when it does not
// exist.
[[nodiscard]] std::int64_t WaveLength(const std::string& FileName);

// The system event sounds by index. Callers use 0 (end of a long operation), 2, 4 and 12
// (messages) and 3 (the default beep).
inline constexpr int WinSoundCount = 16;
inline constexpr std::array<const char*, WinSoundCount> WinSoundNames = {
    "SystemAsterisk",    "Close",       "SystemHand", ".Default",
    "SystemExclamation", "SystemExit",  "Maximize",   "MenuCommand",
    "MenuPopup",         "Minimize",    "Open",       "AppGPFault",
    "SystemQuestion",    "RestoreDown", "RestoreUp",  "SystemStart"};
// The program's own wave file of a system event sound: SoundsFolder + the name without a leading
// "." + ".wav" (".Default" plays "Default.wav"); empty for an index outside the table.
[[nodiscard]] std::string WinSoundFileName(int Index);

// What the players hand their work to. The program installs its audio output; with none
// installed nothing is played and nothing fails. Each call returns 0, or an errno value that
// is reported with its text.
class TSoundOutput {
public:
  virtual ~TSoundOutput() = default;
  // Starts playing and returns at once; Wave stays allocated until Stop or the next play.
  virtual std::uint32_t PlayWave(const TWave& Wave) = 0;
  // Starts playing a wave file (an absolute path) and returns at once.
  virtual std::uint32_t PlayFile(const std::string& FileName) = 0;
  // Stops the sound being played.
  virtual std::uint32_t Stop() = 0;
};

// Installs the output (not owned; nullptr removes it) and returns the previous one.
TSoundOutput* SetSoundOutput(TSoundOutput* Output);

// Stops the sound being played.
void StopSound();
// Logs "Play sound <name>." at mlDebug and plays the expanded file; an empty name plays
// nothing.
void PlaySoundFile(const std::string& FileName);
// Logs "Play windows sound <name>." at mlDebug and plays the event's wave file when it
// exists: the desktop sound theme's, else the program's own (SystemSoundFile).
void PlayWinSound(int Index);

} // namespace tallyra
