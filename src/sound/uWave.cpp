#include "sound/uWave.h"

#include "log/uLog.h"
#include "log/uMsg.h"
#include "sound/uSoundTheme.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tallyra {

namespace {

constexpr std::int64_t MaxUInt32 = std::numeric_limits<std::uint32_t>::max();
// TFile transfers at most 4 GiB - 1 at once; a big block is read in pieces of this size.
constexpr std::int64_t ReadPiece = std::int64_t{1} << 30;
// A damaged file may consist of thousands of tiny unknown chunks; only the first few are
// worth a warning each.
constexpr int MaxUnknownChunkWarnings = 4;

// Name: four characters.
bool IdIs(const std::uint8_t* Id, const char* Name) {
  return std::memcmp(Id, Name, 4) == 0;
}

std::uint16_t Get16(const std::uint8_t* P) {
  return qFromLittleEndian<std::uint16_t>(P);
}

std::uint32_t Get32(const std::uint8_t* P) {
  return qFromLittleEndian<std::uint32_t>(P);
}

void Put16(std::uint8_t* P, std::uint16_t Value) {
  qToLittleEndian(Value, P);
}

void Put32(std::uint8_t* P, std::int64_t Value) {
  qToLittleEndian(static_cast<std::uint32_t>(std::clamp<std::int64_t>(Value, 0, MaxUInt32)), P);
}

TWaveFormatChunk DecodeFormat(const std::uint8_t* P) {
  TWaveFormatChunk f;
  f.FormatTag = Get16(P);
  f.Channels = Get16(P + 2);
  f.SampleRate = Get32(P + 4);
  f.BytesPerSecond = Get32(P + 8);
  f.BytesPerSample = Get16(P + 12);
  f.BitsPerSample = Get16(P + 14);
  return f;
}

void EncodeFormat(const TWaveFormatChunk& F, std::uint8_t* P) {
  Put16(P, F.FormatTag);
  Put16(P + 2, F.Channels);
  Put32(P + 4, F.SampleRate);
  Put32(P + 8, F.BytesPerSecond);
  Put16(P + 12, F.BytesPerSample);
  Put16(P + 14, F.BitsPerSample);
}

bool KnownFormatTag(std::uint16_t Tag) {
  return Tag == WAVE_FORMAT_PCM || Tag == WAVE_FORMAT_ADPCM || Tag == WAVE_FORMAT_ALAW ||
         Tag == WAVE_FORMAT_MULAW || Tag == WAVE_FORMAT_IMA_ADPCM;
}

enum TChunkKind : std::uint8_t { ckFormat, ckFact, ckData, ckList, ckSkipped, ckUnknown };

TChunkKind ChunkKind(const std::uint8_t* Id) {
  if (IdIs(Id, "fmt "))
    return ckFormat;
  if (IdIs(Id, "fact"))
    return ckFact;
  if (IdIs(Id, "data"))
    return ckData;
  if (IdIs(Id, "LIST"))
    return ckList;
  // Information that is skipped without a word.
  for (const char* name : {"ICRD", "IENG", "ISBJ", "ICOP", "DISP", "ISFT", "ICMT"})
    if (IdIs(Id, name))
      return ckSkipped;
  return ckUnknown;
}

// The four characters of a chunk id for a message; a byte that is no printable ASCII
// character shows as "?".
QString ChunkIdText(const std::uint8_t* Id) {
  QString text;
  for (int i = 0; i < 4; ++i)
    text += Id[i] >= 0x20 && Id[i] < 0x7F ? QChar(Id[i]) : QChar(u'?');
  return text;
}

bool IsG711(std::uint16_t Tag) {
  return Tag == WAVE_FORMAT_ALAW || Tag == WAVE_FORMAT_MULAW;
}

// Frames that Bytes of sample data hold in format F.
std::int64_t FramesIn(const TWaveFormatChunk& F, std::int64_t Bytes) {
  const std::int64_t bitsPerFrame = std::int64_t{F.BitsPerSample} * F.Channels;
  return bitsPerFrame > 0 ? Bytes * 8 / bitsPerFrame : 0;
}

// ITU-T G.711 expansion of one code to a 16-bit linear sample (the 13-bit A-law and the
// 14-bit mu-law values scaled to 16 bits).
std::int16_t ALawToLinear(std::uint8_t Code) {
  const unsigned a = Code ^ 0x55u;
  const unsigned segment = (a >> 4) & 7u;
  int magnitude = static_cast<int>((a & 0x0Fu) << 4);
  magnitude += segment == 0 ? 8 : 0x108;
  if (segment > 1)
    magnitude <<= segment - 1;
  return static_cast<std::int16_t>(a & 0x80u ? magnitude : -magnitude);
}

std::int16_t MuLawToLinear(std::uint8_t Code) {
  constexpr int Bias = 0x84;
  const unsigned u = ~Code & 0xFFu;
  const int magnitude = (static_cast<int>((u & 0x0Fu) << 3) + Bias) << ((u >> 4) & 7u);
  return static_cast<std::int16_t>(u & 0x80u ? Bias - magnitude : magnitude - Bias);
}

using TExpansionTable = std::array<std::int16_t, 256>;

template <std::int16_t (*Expand)(std::uint8_t)>
const TExpansionTable& ExpansionTable() {
  static const TExpansionTable table = [] {
    TExpansionTable t{};
    for (int code = 0; code < 256; ++code)
      t[static_cast<std::size_t>(code)] = Expand(static_cast<std::uint8_t>(code));
    return t;
  }();
  return table;
}

// Bytes of one sample that Sample and ConvertChannels read: 1, 2 or 4; 0 for other sizes.
int SampleSize(std::uint16_t BitsPerSample) {
  switch (BitsPerSample) {
  case 8:
    return 1;
  case 16:
    return 2;
  case 32:
    return 4;
  default:
    return 0;
  }
}

// A sample of 8 or 16 bits as a signed value around 0, and back, held within its range.
std::int32_t ReadCentred(const std::uint8_t* P, int Size) {
  return Size == 1 ? std::int32_t{*P} - 128 : qFromLittleEndian<std::int16_t>(P);
}

void WriteCentred(std::uint8_t* P, int Size, std::int64_t Value) {
  if (Size == 1)
    *P = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Value, -128, 127) + 128);
  else
    qToLittleEndian(static_cast<std::int16_t>(std::clamp<std::int64_t>(Value, -32768, 32767)), P);
}

// Volume x Sample in 16.16 fixed point, truncated toward zero.
std::int64_t Scale(std::int32_t Volume, std::int32_t Sample) {
  return std::int64_t{Volume} * Sample / 65536;
}

TSoundOutput* SoundOutput = nullptr;

} // namespace

// The file being read: its size and what reading has met so far.
struct TWave::TReader {
  TFile File;
  QString Name;
  std::int64_t Size = 0;
  // Where the header says the file ends.
  std::int64_t RiffEnd = 0;
  // Where the samples of the last "data" chunk start; 0 before one was met.
  std::int64_t DataStart = 0;
  int UnknownChunks = 0;

  [[nodiscard]] bool Read(std::int64_t Pos, void* Buf, std::int64_t Count) {
    if (!File.Seek(Pos))
      return false;
    auto* to = static_cast<std::uint8_t*>(Buf);
    for (std::int64_t done = 0; done < Count;) {
      const std::int64_t piece = std::min(Count - done, ReadPiece);
      if (!File.BlockRead(to + done, static_cast<std::uint32_t>(piece)))
        return false;
      done += piece;
    }
    return true;
  }

  void Report(const QString& Message) const { IOErrorMessage(Name, Message); }
};

TWave::TWave() = default;

TWave::TWave(std::uint16_t Channels, std::uint32_t SampleRate, std::uint16_t BitsPerSample) {
  FFormat.FormatTag = WAVE_FORMAT_PCM;
  FFormat.Channels = Channels;
  FFormat.SampleRate = SampleRate;
  FFormat.BitsPerSample = BitsPerSample;
  const std::int64_t bitsPerFrame = std::int64_t{Channels} * BitsPerSample;
  FFormat.BytesPerSecond = static_cast<std::uint32_t>(
      std::min<std::int64_t>((bitsPerFrame * SampleRate + 7) / 8, MaxUInt32));
  FFormat.BytesPerSample = static_cast<std::uint16_t>(
      std::min<std::int64_t>((bitsPerFrame + 7) / 8, std::numeric_limits<std::uint16_t>::max()));
}

TWave::~TWave() = default;

void TWave::Clear() {
  FFormat = {};
  FSampleCount = 0;
  FPreDataSize = 0;
  FDataBytes = 0;
  PWave.clear();
  PWave.shrink_to_fit();
}

void TWave::ReadFromFile(const std::string& FileName) {
  TReader reader;
  if (!reader.File.Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_NO_PREFIX))
    return;
  reader.Name = PathToText(FileName);
  reader.Size = reader.File.FileSize();
  Clear();
  if (ReadHeader(reader))
    ReadChunks(reader);
  // Only the last data chunk counts, so its samples are loaded once, after all chunks.
  if (reader.DataStart > 0 && !WithoutData)
    LoadData(reader);
  FinishReading(reader);
  (void)reader.File.Close();
}

bool TWave::ReadHeader(TReader& Reader) {
  if (Reader.Size < WaveRIFFHeaderSize) {
    Reader.Report(QStringLiteral("File truncated."));
    return false;
  }
  std::uint8_t head[WaveRIFFHeaderSize];
  if (!Reader.Read(0, head, WaveRIFFHeaderSize))
    return false;
  // Whatever follows another kind of file is no chunk of a wave.
  if (!IdIs(head, "RIFF") || !IdIs(head + 8, "WAVE")) {
    Reader.Report(QStringLiteral("File is not wave."));
    return false;
  }
  Reader.RiffEnd = std::int64_t{Get32(head + 4)} + 8;
  if (Reader.Size != Reader.RiffEnd)
    Reader.Report(QStringLiteral("Wave bytes following repaired."));
  return true;
}

void TWave::ReadChunks(TReader& Reader) {
  std::int64_t pos = WaveRIFFHeaderSize;
  while (pos < Reader.Size) {
    // Bytes after the end that the header declares (appended tags, zero padding) are read
    // only while they hold chunks of a wave; the size mismatch has been reported already.
    const bool afterRiff = pos >= Reader.RiffEnd;
    std::uint8_t chunk[WaveChunkSize];
    if (Reader.Size - pos < WaveChunkSize) {
      if (!afterRiff)
        Reader.Report(QStringLiteral("File truncated."));
      return;
    }
    if (!Reader.Read(pos, chunk, WaveChunkSize))
      return;
    const TChunkKind kind = ChunkKind(chunk);
    if (afterRiff && kind == ckUnknown)
      return;
    const std::int64_t size = Get32(chunk + 4);
    const std::int64_t start = pos + WaveChunkSize;
    const std::int64_t held = Reader.Size - start;

    // A list's sub-chunks follow its 4-byte type and are read like the others.
    if (kind == ckList && size >= 4) {
      pos = start + 4;
      continue;
    }
    if (size > held) {
      if (kind == ckData)
        ReadData(Reader, start, held);
      Reader.Report(QStringLiteral("File truncated."));
      return;
    }

    bool ok = true;
    switch (kind) {
    case ckFormat:
      ok = ReadFormat(Reader, start, size);
      break;
    case ckFact:
      ok = ReadFact(Reader, start, size);
      break;
    case ckData:
      ReadData(Reader, start, size);
      break;
    case ckList:
    case ckSkipped:
      break;
    case ckUnknown:
      if (Reader.UnknownChunks++ < MaxUnknownChunkWarnings)
        Warning(QStringLiteral("Unknown chunk id %1 in file %2!"),
                {ChunkIdText(chunk), Reader.Name});
      break;
    }
    if (!ok)
      return;
    pos = start + size + (size & 1);
  }
}

bool TWave::ReadFormat(TReader& Reader, std::int64_t Start, std::int64_t Size) {
  // A shorter chunk leaves the fields it lacks at 0.
  std::uint8_t data[WaveFormatChunkSize] = {};
  if (!Reader.Read(Start, data, std::min<std::int64_t>(Size, WaveFormatChunkSize)))
    return false;
  FFormat = DecodeFormat(data);
  if (!KnownFormatTag(FFormat.FormatTag))
    Error(QStringLiteral("Invalid wave format. Chunk format tag is %1."),
          {QString::number(FFormat.FormatTag)});
  return true;
}

bool TWave::ReadFact(TReader& Reader, std::int64_t Start, std::int64_t Size) {
  std::uint8_t data[4] = {};
  if (!Reader.Read(Start, data, std::min<std::int64_t>(Size, 4)))
    return false;
  FSampleCount = Get32(data);
  return true;
}

void TWave::ReadData(TReader& Reader, std::int64_t Start, std::int64_t Bytes) {
  Reader.DataStart = Start;
  FDataBytes = Bytes;
}

void TWave::LoadData(TReader& Reader) {
  const std::int64_t start = Reader.DataStart;
  PWave.assign(static_cast<std::size_t>(start + FDataBytes), 0);
  FPreDataSize = start;
  if (!Reader.Read(0, PWave.data(), start + FDataBytes)) {
    PWave.clear();
    FPreDataSize = 0;
    FDataBytes = 0;
    return;
  }
  // The block ends with the samples the file really holds; its sizes say so, so that the
  // block stays a wave file that any reader can take as it is.
  Put32(PWave.data() + start - 4, FDataBytes);
  if (IdIs(PWave.data(), "RIFF"))
    Put32(PWave.data() + 4, start + FDataBytes - 8);
}

void TWave::FinishReading(const TReader& Reader) {
  // G.711 codes are bytes; any other size would make the expansion read past the samples.
  const bool usable = FFormat.Channels > 0 && FFormat.BitsPerSample > 0 && FFormat.SampleRate > 0 &&
                      (!IsG711(FFormat.FormatTag) || FFormat.BitsPerSample == 8);
  const bool damagedFormat = Reader.DataStart > 0 && !usable;
  if (damagedFormat)
    Error(QStringLiteral("Invalid wave format. %1 channels, %2 bits per sample, %3 samples per "
                         "second."),
          {QString::number(FFormat.Channels), QString::number(FFormat.BitsPerSample),
           QString::number(FFormat.SampleRate)});
  // Counted here rather than at the data chunk, so that a format that follows its data
  // counts too. A "fact" chunk may claim more frames than the data holds.
  const std::int64_t held = FramesIn(FFormat, FDataBytes);
  if (FSampleCount == 0)
    FSampleCount = held;
  if (FSampleCount > held) {
    if (!damagedFormat)
      Reader.Report(QStringLiteral("Wave sample count repaired."));
    FSampleCount = held;
  }
  if (usable && !PWave.empty() && IsG711(FFormat.FormatTag))
    ExpandG711();
}

void TWave::ExpandG711() {
  const TExpansionTable& table = FFormat.FormatTag == WAVE_FORMAT_ALAW
                                     ? ExpansionTable<ALawToLinear>()
                                     : ExpansionTable<MuLawToLinear>();
  // One byte per sample in; FinishReading has held the count within the data.
  const std::int64_t samples = FSampleCount * FFormat.Channels;
  const std::span<const std::uint8_t> codes = Data().first(static_cast<std::size_t>(samples));
  std::vector<std::uint8_t> block(static_cast<std::size_t>(CompleteWaveSize + 2 * samples));
  std::uint8_t* out = block.data() + CompleteWaveSize;
  for (const std::uint8_t code : codes) {
    qToLittleEndian(table[code], out);
    out += 2;
  }
  FFormat.FormatTag = WAVE_FORMAT_PCM;
  FFormat.BitsPerSample = 16;
  const std::int64_t frameBytes = 2 * std::int64_t{FFormat.Channels};
  FFormat.BytesPerSample = static_cast<std::uint16_t>(
      std::min<std::int64_t>(frameBytes, std::numeric_limits<std::uint16_t>::max()));
  FFormat.BytesPerSecond =
      static_cast<std::uint32_t>(std::min(FFormat.SampleRate * frameBytes, MaxUInt32));
  FDataBytes = 2 * samples;
  FPreDataSize = CompleteWaveSize;
  PWave.swap(block);
  WriteCompleteHeader();
}

void TWave::WriteCompleteHeader() {
  std::uint8_t* p = PWave.data();
  std::memcpy(p, "RIFF", 4);
  Put32(p + 4, FDataBytes + CompleteWaveSize - 8);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  Put32(p + 16, WaveFormatChunkSize);
  EncodeFormat(FFormat, p + 20);
  std::memcpy(p + 36, "data", 4);
  Put32(p + 40, FDataBytes);
}

std::span<const std::uint8_t> TWave::Data() const {
  const auto pre = static_cast<std::size_t>(FPreDataSize);
  if (PWave.size() <= pre)
    return {};
  return std::span<const std::uint8_t>(PWave).subspan(
      pre, std::min(static_cast<std::size_t>(FDataBytes), PWave.size() - pre));
}

void TWave::SetSampleCount(std::int64_t Value) {
  Value = std::max<std::int64_t>(Value, 0);
  if (Value == FSampleCount)
    return;
  const std::int64_t bytes =
      (std::int64_t{FFormat.BitsPerSample} * FFormat.Channels * Value + 7) / 8;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(CompleteWaveSize + bytes));
  const std::span<const std::uint8_t> kept = Data();
  std::copy_n(kept.begin(), std::min(kept.size(), static_cast<std::size_t>(bytes)),
              block.begin() + CompleteWaveSize);
  PWave.swap(block);
  FSampleCount = Value;
  FDataBytes = bytes;
  FPreDataSize = CompleteWaveSize;
  WriteCompleteHeader();
}

std::int32_t TWave::Sample(std::int64_t Index, int Channel) const {
  const int size = SampleSize(FFormat.BitsPerSample);
  // A mono wave gives its one sample for either channel.
  if (FFormat.Channels == 1)
    Channel = 0;
  if (size == 0 || Index < 0 || Index >= FSampleCount || Channel < 0 || Channel >= FFormat.Channels)
    return 0;
  const std::span<const std::uint8_t> data = Data();
  const auto offset = static_cast<std::size_t>((Index * FFormat.Channels + Channel) * size);
  if (offset + static_cast<std::size_t>(size) > data.size())
    return 0;
  const std::uint8_t* p = data.data() + offset;
  switch (size) {
  case 1:
    return *p;
  case 2:
    return qFromLittleEndian<std::int16_t>(p);
  default:
    return qFromLittleEndian<std::int32_t>(p);
  }
}

std::unique_ptr<TWave> TWave::ConvertChannels(std::uint16_t NewChannels, std::int32_t Left,
                                              std::int32_t Right) const {
  auto result = std::make_unique<TWave>(NewChannels, FFormat.SampleRate, FFormat.BitsPerSample);
  result->SetSampleCount(FSampleCount);
  const int bits = FFormat.BitsPerSample;
  const std::size_t from = FFormat.Channels;
  const std::size_t to = NewChannels;
  if ((bits != 8 && bits != 16) || from < 1 || from > 2 || to < 1 || to > 2)
    return result;
  const int size = SampleSize(FFormat.BitsPerSample);
  const auto step = static_cast<std::size_t>(size);

  const std::span<const std::uint8_t> in = Data();
  const std::span<std::uint8_t> out = result->MutableData();
  // A wave read without its samples holds fewer frames than it counts.
  const std::size_t frames = std::min({static_cast<std::size_t>(FSampleCount),
                                       in.size() / (step * from), out.size() / (step * to)});
  if (from == 1 && to == 1) {
    std::copy_n(in.begin(), frames * step, out.begin());
    return result;
  }
  for (std::size_t f = 0; f < frames; ++f) {
    const std::uint8_t* s = in.data() + f * step * from;
    std::uint8_t* d = out.data() + f * step * to;
    const std::int32_t left = ReadCentred(s, size);
    const std::int32_t right = from == 2 ? ReadCentred(s + size, size) : left;
    if (to == 2) {
      WriteCentred(d, size, Scale(Left, left));
      WriteCentred(d + size, size, Scale(Right, right));
    } else {
      WriteCentred(d, size, (Scale(Left, left) + Scale(Right, right)) / 2);
    }
  }
  return result;
}

std::span<std::uint8_t> TWave::MutableData() {
  const std::span<const std::uint8_t> data = Data();
  return {PWave.data() + FPreDataSize, data.size()};
}

void TWave::Play() const {
  if (SoundOutput)
    ReportErrorCode(SoundOutput->PlayWave(*this));
}

std::int64_t TWave::GetLength() const {
  const std::int64_t rate = FFormat.SampleRate;
  if (rate == 0)
    return 0;
  // Whole seconds apart, so that no product can overflow.
  return FSampleCount / rate * 1000 + ((FSampleCount % rate) * 1000 + rate / 2) / rate;
}

std::int64_t WaveLength(const std::string& FileName) {
  if (!FileExistsExpanded(FileName))
    return 0;
  TWave wave;
  wave.WithoutData = true;
  wave.ReadFromFile(FileName);
  return wave.GetLength();
}

std::string WinSoundFileName(int Index) {
  if (Index < 0 || Index >= WinSoundCount)
    return {};
  std::string name = WinSoundNames[static_cast<std::size_t>(Index)];
  // A leading "." would hide the file.
  if (name.starts_with('.'))
    name.erase(0, 1);
  return SoundsFolder + name + ".wav";
}

TSoundOutput* SetSoundOutput(TSoundOutput* Output) {
  return std::exchange(SoundOutput, Output);
}

void StopSound() {
  if (SoundOutput)
    ReportErrorCode(SoundOutput->Stop());
}

void PlaySoundFile(const std::string& FileName) {
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Play sound ") + PathToText(FileName) + QLatin1Char('.'), mlDebug);
  if (!FileName.empty() && SoundOutput)
    ReportErrorCode(SoundOutput->PlayFile(ExpandPath(FileName)));
}

void PlayWinSound(int Index) {
  if (Index < 0 || Index >= WinSoundCount)
    return;
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Play windows sound ") +
                   QLatin1String(WinSoundNames[static_cast<std::size_t>(Index)]) + QLatin1Char('.'),
               mlDebug);
  const std::string fileName = SystemSoundFile(Index);
  if (FileExistsExpanded(fileName))
    PlaySoundFile(fileName);
}

} // namespace tallyra
