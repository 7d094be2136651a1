/*
 * Drives TWave with files built byte by byte and checks reading, G.711 expansion, repair of false
 * sizes, channel conversion, length and playback. The helpers at the top compose little-endian
 * fields into chunks and chunks into RIFF files; WaveFile writes such a file to its own folder,
 * reads it into Wave and collects the reports from Dialog. Samples, ExpectCanonicalHeader and
 * ExpectSafe then inspect the result. Much of the input stands in tables that feed parameterized
 * tests. The last parts read the program's own sounds and record what the play functions hand to
 * the output.
 */
#include "sound/uWave.h"

#include "storage/uFiles.h"
#include "support/EnvScope.h"
#include "support/QtPrinters.h"
#include "support/RecordingOutput.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {
namespace {

using test::EnvScope;
using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// ---- Building wave files byte by byte ----

std::string U16(std::uint16_t Value) {
  // The low byte goes first, as RIFF files store numbers: 8000 is 0x1F40 and becomes the bytes 40
  // 1F.
  return {static_cast<char>(Value & 0xFF), static_cast<char>(Value >> 8)};
}

std::string U32(std::uint32_t Value) {
  // The low half goes first as well, so 44100, 0x0000AC44, becomes 44 AC 00 00.
  return U16(static_cast<std::uint16_t>(Value & 0xFFFF)) +
         U16(static_cast<std::uint16_t>(Value >> 16));
}

std::string ChunkHeader(std::string_view Id, std::uint32_t Size) {
  // Size is written as given and is not compared with what follows, which lets a test claim more
  // or less than the file holds.
  return std::string(Id) + U32(Size);
}

// A chunk with its data, padded to an even length.
std::string Chunk(std::string_view Id, std::string_view Data) {
  // The size field counts the data without its pad byte: the three bytes of "odd" give a size of 3
  // but a chunk of 8 + 3 + 1 = 12 bytes.
  std::string chunk = ChunkHeader(Id, static_cast<std::uint32_t>(Data.size())) + std::string(Data);
  if (Data.size() % 2)
    chunk += '\0';
  return chunk;
}

std::string FormatData(std::uint16_t Tag, std::uint16_t Channels, std::uint32_t Rate,
                       std::uint16_t Bits) {
  // Bytes of one frame, rounded up: two channels of 16 bits give (32 + 7) / 8 = 4, and one channel
  // of 4 bits gives 1. The cast keeps the low 16 bits, so 65535 channels of 16 bits give 65534
  // instead of 131070.
  const auto frame = static_cast<std::uint16_t>((Channels * Bits + 7) / 8);
  return U16(Tag) + U16(Channels) + U32(Rate) + U32(Rate * frame) + U16(frame) + U16(Bits);
}

std::string Fmt(std::uint16_t Tag, std::uint16_t Channels, std::uint32_t Rate, std::uint16_t Bits) {
  return Chunk("fmt ", FormatData(Tag, Channels, Rate, Bits));
}

// A RIFF WAVE file of these chunks with a true size in its header.
std::string Riff(std::string_view Chunks) {
  // The 4 added bytes are the word WAVE, which the size covers; RIFF and the size field itself are
  // not counted. The value is thus the file's length less 8.
  return "RIFF" + U32(static_cast<std::uint32_t>(Chunks.size() + 4)) + "WAVE" + std::string(Chunks);
}

std::string Canonical(std::uint16_t Channels, std::uint32_t Rate, std::uint16_t Bits,
                      std::string_view Samples, std::uint16_t Tag = WAVE_FORMAT_PCM) {
  // The header comes to 12 + 24 + 8 = 44 bytes, the layout that TWave itself writes.
  return Riff(Fmt(Tag, Channels, Rate, Bits) + Chunk("data", Samples));
}

std::string S8(std::initializer_list<int> Values) {
  std::string bytes;
  for (int v : Values)
    bytes += static_cast<char>(v);
  return bytes;
}

std::string S16(std::initializer_list<int> Values) {
  std::string bytes;
  for (int v : Values)
    bytes += U16(static_cast<std::uint16_t>(v));
  return bytes;
}

std::string S32(std::initializer_list<std::int64_t> Values) {
  // The list holds 64-bit values so that the lowest 32-bit number can be written as a plain
  // literal.
  std::string bytes;
  for (std::int64_t v : Values)
    bytes += U32(static_cast<std::uint32_t>(v));
  return bytes;
}

// ---- Looking at a wave ----

std::vector<std::int32_t> Samples(const TWave& Wave) {
  // The result is interleaved as in the file: both channels of frame 0, then those of frame 1.
  std::vector<std::int32_t> result;
  for (std::int64_t i = 0; i < Wave.SampleCount(); ++i)
    for (int c = 0; c < Wave.Format().Channels; ++c)
      result.push_back(Wave.Sample(i, c));
  return result;
}

std::uint32_t ImageU32(const TWave& Wave, std::size_t Offset) {
  // Nothing here checks Offset against the block's size, so callers have to know that four bytes
  // are there. The offset need not be aligned.
  return qFromLittleEndian<std::uint32_t>(Wave.Image().data() + Offset);
}

std::string ImageText(const TWave& Wave, std::size_t Offset, std::size_t Count) {
  return {reinterpret_cast<const char*>(Wave.Image().data() + Offset), Count};
}

// The block is the 44-byte header of the wave's own format followed by its samples.
void ExpectCanonicalHeader(const TWave& Wave) {
  // The offsets below are read without further checks, so a block of the wrong size has to end the
  // helper here. ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(Wave.Image().size(), static_cast<std::size_t>(CompleteWaveSize + Wave.DataBytes()));
  EXPECT_EQ(Wave.PreDataSize(), CompleteWaveSize);
  EXPECT_EQ(ImageText(Wave, 0, 4), "RIFF");
  // 36 is the 44-byte header less RIFF and the size field, 8 bytes in all.
  EXPECT_EQ(ImageU32(Wave, 4), Wave.DataBytes() + 36);
  EXPECT_EQ(ImageText(Wave, 8, 8), "WAVEfmt ");
  EXPECT_EQ(ImageU32(Wave, 16), 16u);
  const TWaveFormatChunk& f = Wave.Format();
  // The 16 format bytes are compared with those rebuilt from Format(), so the block and the parsed
  // fields cannot drift apart.
  const std::string format(reinterpret_cast<const char*>(Wave.Image().data() + 20), 16);
  EXPECT_EQ(format, U16(f.FormatTag) + U16(f.Channels) + U32(f.SampleRate) + U32(f.BytesPerSecond) +
                        U16(f.BytesPerSample) + U16(f.BitsPerSample));
  EXPECT_EQ(ImageText(Wave, 36, 4), "data");
  EXPECT_EQ(ImageU32(Wave, 40), Wave.DataBytes());
}

// Whatever a file claimed, the counted frames are held in the block and every reader of the
// wave stays inside it.
void ExpectSafe(const TWave& Wave, std::size_t FileSize) {
  const TWaveFormatChunk& f = Wave.Format();
  // DataBytes is signed; a negative value would turn into a huge unsigned bound and let the
  // comparison pass, hence the clamp to 0.
  EXPECT_LE(Wave.Data().size(),
            static_cast<std::size_t>(std::max<std::int64_t>(Wave.DataBytes(), 0)));
  // Expansion turns one G.711 byte into two bytes, so a block may reach twice the file's size plus
  // a new header, whatever sizes the file claims.
  EXPECT_LE(Wave.Image().size(), 2 * FileSize + CompleteWaveSize);
  // Without data the frames are counted but no samples are held, so this bound does not apply. It
  // is taken in bits, which avoids rounding for sample sizes that are no whole bytes.
  if (!Wave.WithoutData) {
    EXPECT_LE(Wave.SampleCount() * f.Channels * f.BitsPerSample,
              static_cast<std::int64_t>(Wave.Data().size()) * 8);
  }
  // The values do not matter here. The calls touch one channel below and one above the valid ones
  // and the frames at both edges, where a wrong bound would read outside the block.
  for (int c = -1; c <= f.Channels; ++c) {
    (void)Wave.Sample(0, c);
    (void)Wave.Sample(Wave.SampleCount() - 1, c);
    (void)Wave.Sample(Wave.SampleCount(), c);
  }
  for (std::uint16_t to : {1, 2}) {
    // 65536 is full volume. A conversion must keep the frame count even for formats it cannot
    // convert.
    const auto converted = Wave.ConvertChannels(to, 65536, 65536);
    EXPECT_EQ(converted->SampleCount(), Wave.SampleCount());
  }
  (void)Wave.GetLength();
}

// Reads wave files from the test's own folder and records every report.
class WaveFile : public ::testing::Test {
protected:
  // Writes Content as a file and reads it into Wave; returns the file's path.
  std::string Read(std::string_view Content, std::string_view Name = "w.wav") {
    const std::string path = Tree.WriteFile(Name, Content);
    Wave.ReadFromFile(path);
    return path;
  }

  // The text of each report, in order, without the file name that IOErrorMessage puts on a
  // line of its own.
  [[nodiscard]] QStringList Reports() const {
    QStringList texts;
    for (const TDialogRequest& r : Dialog.Requests)
      texts << r.Text.section(u'\n', 0, 0);
    return texts;
  }

  TempTree Tree;
  RecordingLog Log;
  ScriptedResponder Dialog;
  // One object takes all reads of a test, so a second Read also shows whether anything of the
  // first file is left behind.
  TWave Wave;
};

// The reports are compared as templates: a recorded request keeps %1 in Text and the values in
// Params, while the log receives the finished sentence.
const QString Truncated = QStringLiteral("File truncated.");
const QString NotWave = QStringLiteral("File is not wave.");
const QString BytesFollowingRepaired = QStringLiteral("Wave bytes following repaired.");
const QString SampleCountRepaired = QStringLiteral("Wave sample count repaired.");
const QString UnknownChunk = QStringLiteral("Unknown chunk id %1 in file %2!");
const QString InvalidTag = QStringLiteral("Invalid wave format. Chunk format tag is %1.");
const QString InvalidFormat =
    QStringLiteral("Invalid wave format. %1 channels, %2 bits per sample, %3 samples per second.");

// ---- Reading ----

TEST_F(WaveFile, ASecondOfCanonicalStereoHas44100FramesAndLastsOneSecond) {
  // 44100 frames of 2 channels with 2 bytes each make 176400 bytes, exactly one second at this
  // rate.
  const std::string file = Canonical(2, 44100, 16, std::string(44100 * 4, '\x01'));
  Read(file);
  EXPECT_EQ(Wave.SampleCount(), 44100);
  EXPECT_EQ(Wave.GetLength(), 1000);
  EXPECT_EQ(Wave.Format().FormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(Wave.Format().BytesPerSample, 4);
  EXPECT_EQ(Wave.DataBytes(), 44100 * 4);
  // The block is the file itself.
  EXPECT_EQ(ImageText(Wave, 0, Wave.Image().size()), file);
  EXPECT_EQ(Wave.Data().size(), 44100u * 4);
  EXPECT_TRUE(Reports().isEmpty());
}

TEST_F(WaveFile, TheBlockEndsWithTheSamplesAndSaysSo) {
  // The fmt chunk takes 24 bytes and the list 8 + 4 + 10 = 22, so the samples start at 12 + 46 + 8
  // = 66. The block ends 4 bytes later, and its size field must say 62 although the file was
  // longer.
  const std::string head = Fmt(1, 1, 8000, 8) + Chunk("LIST", "INFO" + Chunk("ISFT", "x"));
  Read(Riff(head + Chunk("data", S8({1, 2, 3, 4})) + Chunk("ICMT", "after the samples")));
  EXPECT_TRUE(Reports().isEmpty());
  EXPECT_EQ(Wave.PreDataSize(), static_cast<std::int64_t>(12 + head.size() + 8));
  ASSERT_EQ(Wave.Image().size(), static_cast<std::size_t>(Wave.PreDataSize() + 4));
  EXPECT_EQ(ImageU32(Wave, 4), Wave.Image().size() - 8);
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

struct TSampleCase {
  const char* Name;
  std::uint16_t Channels;
  std::uint16_t Bits;
  std::string Data;
  std::vector<std::int32_t> Expected; // frame by frame, channel by channel
};

// GoogleTest finds this function through the type of its argument and prints the name instead of
// the raw bytes of the struct. The other case types have one for the same purpose.
void PrintTo(const TSampleCase& c, std::ostream* out) {
  *out << c.Name;
}

// WithParamInterface adds GetParam to the WaveFile fixture; TestWithParam would bring a second
// Test base.
class WaveSamples : public WaveFile, public ::testing::WithParamInterface<TSampleCase> {};

TEST_P(WaveSamples, SamplesReadAsTheirSizeSays) {
  const TSampleCase& c = GetParam();
  Read(Canonical(c.Channels, 8000, c.Bits, c.Data));
  EXPECT_EQ(Samples(Wave), c.Expected);
  // Outside the frames and channels there is nothing.
  EXPECT_EQ(Wave.Sample(-1, 0), 0);
  EXPECT_EQ(Wave.Sample(Wave.SampleCount(), 0), 0);
  // Mono is left out because a mono wave answers for the other channel too.
  if (c.Channels > 1) {
    EXPECT_EQ(Wave.Sample(0, c.Channels), 0);
  }
}

// Bytes are unsigned and are returned as stored, with silence at 128, while 16 and 32 bits are
// signed. Six bytes of 24-bit mono are two frames, so both are counted even though their values
// read as 0. The lowest 32-bit number is written as a difference because 2147483648 does not fit
// an int.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WaveSamples,
    ::testing::Values(
        TSampleCase{"UnsignedBytes", 1, 8, S8({0, 128, 255}), {0, 128, 255}},
        TSampleCase{
            "SignedWordsInStereo", 2, 16, S16({-32768, 32767, -1, 1}), {-32768, 32767, -1, 1}},
        TSampleCase{"SignedDoubleWords", 1, 32, S32({-2147483648LL, 5}), {-2147483647 - 1, 5}},
        TSampleCase{"OtherSizesGiveZero", 1, 24, std::string(6, '\x7F'), {0, 0}}),
    [](const ::testing::TestParamInfo<TSampleCase>& caseInfo) { return caseInfo.param.Name; });

TEST_F(WaveFile, AMonoWaveGivesItsSampleForEitherChannel) {
  Read(Canonical(1, 8000, 16, S16({-5})));
  // The second channel repeats the first, so code that reads left and right needs no special case
  // for mono.
  EXPECT_EQ(Wave.Sample(0, 1), -5);
}

struct TG711Case {
  const char* Name;
  std::uint16_t Tag;
  std::vector<std::uint8_t> Codes;
  std::vector<std::int32_t> Expected;
};

void PrintTo(const TG711Case& c, std::ostream* out) {
  *out << c.Name;
}

class G711Expansion : public WaveFile, public ::testing::WithParamInterface<TG711Case> {};

// The reference values of ITU-T G.711 (13-bit A-law and 14-bit mu-law values in 16 bits).
TEST_P(G711Expansion, CodesExpandToTheReferenceValues) {
  const TG711Case& c = GetParam();
  // The codes go through the char range as unchanged bytes, also those above 0x7F.
  const std::string codes(c.Codes.begin(), c.Codes.end());
  Read(Canonical(1, 8000, 8, codes, c.Tag));
  EXPECT_TRUE(Reports().isEmpty());
  // After expansion the format has to describe the new samples: 2 bytes per frame and 8000 * 2 =
  // 16000 bytes per second, with no trace of the old tag.
  EXPECT_EQ(Wave.Format().FormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(Wave.Format().BitsPerSample, 16);
  EXPECT_EQ(Wave.Format().BytesPerSample, 2);
  EXPECT_EQ(Wave.Format().BytesPerSecond, 16000u);
  EXPECT_EQ(Wave.SampleCount(), static_cast<std::int64_t>(c.Codes.size()));
  ExpectCanonicalHeader(Wave);
  EXPECT_EQ(Samples(Wave), c.Expected);
}

// Mu-law code 0x00 inverts to 0xFF: negative, exponent 7, mantissa 15, so (15 * 8 + 132) * 128 -
// 132 = 32124. A-law code 0xAA XOR 0x55 is 0xFF: positive, exponent 7, mantissa 15, so (15 * 16 +
// 264) * 64 = 32256. Mu-law has two codes for zero; A-law has none, its smallest values being 8
// and -8.
INSTANTIATE_TEST_SUITE_P(
    Laws, G711Expansion,
    ::testing::Values(TG711Case{"MuLaw",
                                WAVE_FORMAT_MULAW,
                                {0xFF, 0x7F, 0x00, 0x80, 0x01, 0xFE, 0x7E, 0xF0, 0xEF, 0xE0, 0xDF},
                                {0, 0, -32124, 32124, -31100, 8, -8, 120, 132, 372, 396}},
                      TG711Case{"ALaw",
                                WAVE_FORMAT_ALAW,
                                {0xD5, 0x55, 0xAA, 0x2A, 0x00, 0x01, 0x80, 0xD4, 0xC5},
                                {8, -8, 32256, -32256, -5504, -5248, 5504, 24, 264}}),
    [](const ::testing::TestParamInfo<TG711Case>& caseInfo) { return caseInfo.param.Name; });

TEST_F(WaveFile, EightThousandMuLawBytesBecomeASixteenBitFileOf16044Bytes) {
  std::string codes(8000, '\x7F');
  codes[0] = '\xFF';
  codes[1] = '\x00';
  Read(Canonical(1, 8000, 8, codes, WAVE_FORMAT_MULAW));
  EXPECT_EQ(Wave.Image().size(), 44u + 16000);
  EXPECT_EQ(Wave.Format().FormatTag, WAVE_FORMAT_PCM);
  // Bytes and bytes per second both double, so the sound still lasts one second.
  EXPECT_EQ(Wave.GetLength(), 1000);
  EXPECT_EQ(Wave.Sample(0, 0), 0);
  EXPECT_EQ(Wave.Sample(1, 0), -32124);
}

TEST_F(WaveFile, AStereoMuLawFileExpandsEveryChannel) {
  Read(Canonical(2, 8000, 8, S8({0x00, 0x80, 0xFF, 0xFE}), WAVE_FORMAT_MULAW));
  // Two channels of 16 bits after expansion: the four codes are two frames, not four.
  EXPECT_EQ(Wave.Format().BytesPerSample, 4);
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{-32124, 32124, 0, 8}));
}

TEST_F(WaveFile, ABytesFollowingThatIsTenShortIsReportedAndTheWaveStillLoads) {
  // The header announces 40 bytes but 50 follow it. The ten extra bytes lead to one report and are
  // not taken for an unknown chunk.
  std::string file = Canonical(1, 8000, 16, S16({7, 8})) + std::string(10, '\0');
  Read(file);
  EXPECT_EQ(Reports(), QStringList{BytesFollowingRepaired});
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{7, 8}));
}

TEST_F(WaveFile, AFileShorterThanItsHeaderIsTruncatedAndEmptiesTheWave) {
  // A good file is read first, so that the short one has something to clear.
  Read(Canonical(1, 8000, 16, S16({7, 8})));
  // The length is given because the literal contains zero bytes, at which a plain string would
  // end.
  Read(std::string("RIFF\x04\0\0\0WAV", 11));
  EXPECT_EQ(Reports(), QStringList{Truncated});
  EXPECT_EQ(Wave.SampleCount(), 0);
  EXPECT_EQ(Wave.Format().Channels, 0);
  EXPECT_TRUE(Wave.Image().empty());
  // The file's name stands in the report.
  EXPECT_TRUE(Dialog.Requests.front().Params.front().endsWith(QStringLiteral("w.wav")));
}

TEST_F(WaveFile, AFileThatCannotBeOpenedChangesNothing) {
  Read(Canonical(1, 8000, 16, S16({7, 8})));
  // A file that does not open leaves the former wave in place, unlike one that opens and turns out
  // to be cut short.
  Wave.ReadFromFile(Tree.Path("missing.wav"));
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{7, 8}));
}

TEST_F(WaveFile, OtherFilesAreNotWavesAndNothingElseIsSaid) {
  // The first text lacks RIFF; the second is a RIFF file of another kind. Its junk chunk must not
  // be reported, because reading ends at the wrong form type.
  for (const std::string& file :
       {std::string("Just a text file, long enough to hold chunk headers."),
        "RIFF" + U32(12) + "AVI " + Chunk("junk", "abcd")}) {
    // Dialog collects the requests of the whole test, so they are cleared before the next file is
    // read.
    Dialog.Requests.clear();
    Read(file);
    EXPECT_EQ(Reports(), QStringList{NotWave});
    EXPECT_EQ(Wave.SampleCount(), 0);
  }
}

TEST_F(WaveFile, UnknownChunksAreWarnedAboutAndSkipped) {
  const std::string path = Read(Riff(Fmt(1, 1, 8000, 8) + Chunk("junk", "abc") +
                                     Chunk("\x01\x02zz", "") + Chunk("data", S8({9}))));
  ASSERT_EQ(Reports(), (QStringList{UnknownChunk, UnknownChunk}));
  // The parameters are the chunk's id and then the file.
  EXPECT_EQ(Dialog.Requests[0].Params, (QStringList{"junk", PathToText(path)}));
  // Bytes that are no printable characters cannot reach the message.
  EXPECT_EQ(Dialog.Requests[1].Params.front(), QStringLiteral("??zz"));
  // These warnings go to the log as well as to the dialog, and neither keeps the samples from
  // loading.
  EXPECT_EQ(Log.At(mlWarning).size(), 2);
  EXPECT_EQ(Samples(Wave), std::vector<std::int32_t>{9});
}

TEST_F(WaveFile, InformationInAListIsSkippedQuietlyButItsOtherEntriesAreNot) {
  // ISFT, ICMT and ICRD are known entries and pass without a word; INAM is not known and gives the
  // single report.
  const std::string info = "INFO" + Chunk("ISFT", "Tallyra") + Chunk("ICMT", "a chime") +
                           Chunk("ICRD", "2026") + Chunk("INAM", "Chime");
  Read(Riff(Fmt(1, 1, 8000, 8) + Chunk("LIST", info) + Chunk("data", S8({9}))));
  ASSERT_EQ(Reports(), QStringList{UnknownChunk});
  EXPECT_EQ(Dialog.Requests[0].Params.front(), QStringLiteral("INAM"));
  EXPECT_EQ(Wave.SampleCount(), 1);
}

TEST_F(WaveFile, AFileOfManyUnknownChunksWarnsOnlyAboutTheFirstFour) {
  std::string chunks;
  for (int i = 0; i < 1000; ++i)
    chunks += ChunkHeader("junk", 0);
  Read(Riff(chunks));
  // The cap keeps one damaged file from raising a thousand messages. With no data chunk in the
  // file, the absent format is not reported either.
  EXPECT_EQ(Reports(), QStringList(4, UnknownChunk));
}

TEST_F(WaveFile, OnlyTheLastOfManyDataChunksIsLoaded) {
  // Loading each of them would read the growing file head again and again.
  std::string chunks = Fmt(1, 1, 8000, 8);
  for (int i = 0; i < 50000; ++i)
    chunks += ChunkHeader("data", 0);
  Read(Riff(chunks + Chunk("data", S8({5, 6}))));
  EXPECT_TRUE(Reports().isEmpty());
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{5, 6}));
  // The block keeps everything before the samples, the empty data chunks included: 12 + 24 + 50000
  // * 8 + 8 = 400044 bytes.
  EXPECT_EQ(Wave.PreDataSize(), static_cast<std::int64_t>(12 + chunks.size() + 8));
}

TEST_F(WaveFile, OddChunksArePaddedToAnEvenLength) {
  // An odd chunk before the samples is followed by its pad byte; odd samples at the end of
  // the file may lack theirs.
  Read(Riff(Chunk("ICMT", "odd") + Fmt(1, 1, 8000, 8) + ChunkHeader("data", 3) + S8({1, 2, 3})));
  EXPECT_TRUE(Reports().isEmpty());
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(WaveFile, AFactChunkCountsTheFramesThatPlay) {
  // The data would give 1000 frames, but the fact chunk limits them to 500, half a second at 1000
  // Hz. DataBytes goes on describing the whole chunk.
  Read(Riff(Fmt(1, 1, 1000, 8) + Chunk("fact", U32(500)) + Chunk("data", std::string(1000, 'x'))));
  EXPECT_TRUE(Reports().isEmpty());
  EXPECT_EQ(Wave.SampleCount(), 500);
  EXPECT_EQ(Wave.GetLength(), 500);
  EXPECT_EQ(Wave.DataBytes(), 1000);
}

TEST_F(WaveFile, AnUnknownFormatTagIsAnErrorButTheSamplesStillLoad) {
  Read(Canonical(1, 8000, 32, S32({1, 2}), 3));
  // The tag is reported, but Sample goes by the sample size alone, so the two 32-bit values are
  // still returned as integers.
  EXPECT_EQ(Reports(), QStringList{InvalidTag});
  EXPECT_EQ(Dialog.Requests[0].Params, QStringList{"3"});
  EXPECT_EQ(Log.At(mlError), QStringList{"Invalid wave format. Chunk format tag is '3'."});
  EXPECT_EQ(Wave.SampleCount(), 2);
  EXPECT_EQ(Wave.Sample(1, 0), 2);
}

// ---- Hostile files ----

struct THostileCase {
  const char* Name;
  std::string File;
  // The reports in the order in which they are made; an empty list means that the file must load
  // without any.
  QStringList Reports;
  // The same number is expected with and without loading the samples.
  std::int64_t SampleCount;
};

void PrintTo(const THostileCase& c, std::ostream* out) {
  *out << c.Name;
}

class HostileWave : public WaveFile, public ::testing::WithParamInterface<THostileCase> {};

TEST_P(HostileWave, IsReportedAndReadSafely) {
  const THostileCase& c = GetParam();
  // Both ways of reading have to agree on reports and frames, so a count taken without data must
  // be limited by what the file holds, not by what it claims.
  for (bool withoutData : {false, true}) {
    Dialog.Requests.clear();
    Wave.WithoutData = withoutData;
    Read(c.File);
    EXPECT_EQ(Reports(), c.Reports) << (withoutData ? "without data" : "with data");
    EXPECT_EQ(Wave.SampleCount(), c.SampleCount) << (withoutData ? "without data" : "with data");
    ExpectSafe(Wave, c.File.size());
  }
}

const std::string Mono16 = Fmt(1, 1, 8000, 16);
// Eight bytes, four frames of 16-bit mono. A case that expects 4 has lost none of them.
const std::string FourFrames = S16({1, 2, 3, 4});

// Frames are counted from the bits present: 64 bits of 4-bit mu-law give 16, and 5 bytes of 8-bit
// stereo give 2 with one byte left over. A frame larger than the data gives 0, as with 65535
// channels. A zero rate is an invalid format but keeps its 4 frames, since the rate plays no part
// in counting. The one-byte fact chunk reads as 2, its absent bytes taken as zero. Of two data
// chunks the later one counts, even if it is shorter.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileWave,
    ::testing::Values(
        THostileCase{"DataClaimsFourGiB",
                     Riff(Mono16 + ChunkHeader("data", 0xFFFFFFFF) + FourFrames),
                     {Truncated},
                     4},
        THostileCase{"DataClaimsOneByteMore",
                     Riff(Mono16 + ChunkHeader("data", 9) + FourFrames),
                     {Truncated},
                     4},
        THostileCase{"FormatClaimsFourGiB",
                     Riff(ChunkHeader("fmt ", 0xFFFFFFFE) + FormatData(1, 1, 8000, 16)),
                     {Truncated},
                     0},
        THostileCase{
            "ChunkHeaderCut", Riff(Mono16 + Chunk("data", FourFrames) + "LIS"), {Truncated}, 4},
        THostileCase{"BytesFollowingClaimsFourGiB",
                     "RIFF" + U32(0xFFFFFFFF) + "WAVE" + Mono16 + Chunk("data", FourFrames),
                     {BytesFollowingRepaired},
                     4},
        THostileCase{"StreamWithoutSizes",
                     "RIFF" + U32(0) + "WAVE" + Mono16 + ChunkHeader("data", 0xFFFFFFFF) +
                         FourFrames,
                     {BytesFollowingRepaired, Truncated},
                     4},
        THostileCase{"TagAfterTheRiff",
                     Canonical(1, 8000, 16, FourFrames) + "ID3\x03" + std::string(40, '\xFF'),
                     {BytesFollowingRepaired},
                     4},
        THostileCase{"OnlyTheHeader", Riff(""), {}, 0},
        THostileCase{"ElevenBytes", std::string("RIFF\0\0\0\0WAV", 11), {Truncated}, 0},
        THostileCase{"ByteOrderMarkBeforeTheHeader",
                     "\xEF\xBB\xBF" + Canonical(1, 8000, 16, FourFrames),
                     {NotWave},
                     0},
        THostileCase{"ZeroChannels",
                     Riff(Fmt(1, 0, 8000, 16) + Chunk("data", FourFrames)),
                     {InvalidFormat},
                     0},
        THostileCase{
            "ZeroBits", Riff(Fmt(1, 1, 8000, 0) + Chunk("data", FourFrames)), {InvalidFormat}, 0},
        THostileCase{
            "ZeroRate", Riff(Fmt(1, 1, 0, 16) + Chunk("data", FourFrames)), {InvalidFormat}, 4},
        THostileCase{"NoFormat", Riff(Chunk("data", FourFrames)), {InvalidFormat}, 0},
        THostileCase{"ShortFormatChunk",
                     Riff(Chunk("fmt ", FormatData(1, 1, 8000, 16).substr(0, 14)) +
                          Chunk("data", FourFrames)),
                     {InvalidFormat},
                     0},
        THostileCase{"MuLawWithoutChannels",
                     Riff(Fmt(WAVE_FORMAT_MULAW, 0, 8000, 8) + Chunk("data", FourFrames)),
                     {InvalidFormat},
                     0},
        THostileCase{"FactClaimsFourGiB",
                     Riff(Mono16 + Chunk("fact", U32(0xFFFFFFFF)) + Chunk("data", FourFrames)),
                     {SampleCountRepaired},
                     4},
        THostileCase{"FactAfterTheDataClaimsMore",
                     Riff(Mono16 + Chunk("data", FourFrames) + Chunk("fact", U32(5))),
                     {SampleCountRepaired},
                     4},
        THostileCase{
            "FactWithoutData", Riff(Mono16 + Chunk("fact", U32(100))), {SampleCountRepaired}, 0},
        THostileCase{"ShortFactChunk",
                     Riff(Mono16 + Chunk("fact", "\x02") + Chunk("data", FourFrames)),
                     {},
                     2},
        THostileCase{"TinyList",
                     Riff(Mono16 + ChunkHeader("LIST", 2) + "ab" + Chunk("data", FourFrames)),
                     {},
                     4},
        THostileCase{
            "ListClaimsFourGiB",
            Riff(Mono16 + ChunkHeader("LIST", 0xFFFFFFFF) + "INFO" + Chunk("data", FourFrames)),
            {},
            4},
        THostileCase{"DataBeforeFormat", Riff(Chunk("data", FourFrames) + Mono16), {}, 4},
        THostileCase{
            "HugeChannelCount", Riff(Fmt(1, 65535, 8000, 16) + Chunk("data", FourFrames)), {}, 0},
        THostileCase{
            "HugeSampleSize", Riff(Fmt(1, 1, 8000, 65535) + Chunk("data", FourFrames)), {}, 0},
        THostileCase{
            "OddStereoBytes", Riff(Fmt(1, 2, 8000, 8) + Chunk("data", S8({1, 2, 3, 4, 5}))), {}, 2},
        THostileCase{"MuLawOfFourBits",
                     Riff(Fmt(WAVE_FORMAT_MULAW, 1, 8000, 4) + Chunk("data", FourFrames)),
                     {InvalidFormat},
                     16},
        THostileCase{"MuLawOddStereoBytes",
                     Riff(Fmt(WAVE_FORMAT_MULAW, 2, 8000, 8) + Chunk("data", S8({1, 2, 3, 4, 5}))),
                     {},
                     2},
        THostileCase{"TwoDataChunksTheSecondShorter",
                     Riff(Mono16 + Chunk("data", FourFrames) + Chunk("data", S16({9}))),
                     {},
                     1}),
    [](const ::testing::TestParamInfo<THostileCase>& caseInfo) { return caseInfo.param.Name; });

TEST_F(WaveFile, AShortDataChunkKeepsTheSamplesTheFileHolds) {
  Read(Riff(Mono16 + ChunkHeader("data", 0xFFFFFFFF) + FourFrames));
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{1, 2, 3, 4}));
  // The block says what it holds.
  EXPECT_EQ(ImageU32(Wave, static_cast<std::size_t>(Wave.PreDataSize() - 4)), 8u);
  EXPECT_EQ(ImageU32(Wave, 4), Wave.Image().size() - 8);
}

// ---- Making and converting waves ----

TEST(TWave, ANewWaveDerivesItsByteRatesFromItsFormat) {
  const TWave stereo(2, 44100, 16);
  EXPECT_EQ(stereo.Format().FormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(stereo.Format().BytesPerSecond, 176400u);
  EXPECT_EQ(stereo.Format().BytesPerSample, 4);
  // Sizes below a byte round up.
  const TWave nibbles(1, 8001, 4);
  // 8001 * 4 bits are 4000.5 bytes, rounded up to 4001.
  EXPECT_EQ(nibbles.Format().BytesPerSecond, 4001u);
  EXPECT_EQ(nibbles.Format().BytesPerSample, 1);
  EXPECT_EQ(stereo.SampleCount(), 0);
  // No block exists until SetSampleCount or a read creates one.
  EXPECT_TRUE(stereo.Image().empty());
}

TEST_F(WaveFile, SetSampleCountWritesTheCanonicalHeaderAndKeepsTheSamples) {
  // Information before the samples: they do not start at byte 44 of the file.
  Read(Riff(Fmt(1, 1, 8000, 16) + Chunk("LIST", "INFO" + Chunk("ISFT", "x")) +
            Chunk("data", S16({1, 2, 3}))));
  ASSERT_NE(Wave.PreDataSize(), CompleteWaveSize);
  // The samples start at byte 66 of the block that was read and have to move to byte 44 of the new
  // one. Added frames are zero.
  Wave.SetSampleCount(5);
  ExpectCanonicalHeader(Wave);
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{1, 2, 3, 0, 0}));
  Wave.SetSampleCount(2);
  ExpectCanonicalHeader(Wave);
  EXPECT_EQ(Samples(Wave), (std::vector<std::int32_t>{1, 2}));
  const std::uint8_t* block = Wave.Image().data();
  // Asking for the count that the wave already has must leave the block where it is, which the
  // unchanged address shows.
  Wave.SetSampleCount(2);
  EXPECT_EQ(Wave.Image().data(), block);
}

TEST(TWave, SetSampleCountRoundsPartialBytesUp) {
  TWave wave(1, 8000, 4);
  wave.SetSampleCount(3);
  // Three samples of 4 bits are 12 bits, hence 2 bytes. Multiplying by the rounded BytesPerSample
  // would have given 3.
  EXPECT_EQ(wave.DataBytes(), 2);
  ExpectCanonicalHeader(wave);
}

struct TConvertCase {
  const char* Name;
  std::uint16_t Bits;
  std::uint16_t From;
  std::uint16_t To;
  // Volumes are fractions of 65536: that value leaves a sample unchanged, 32768 halves it and
  // 131072 doubles it.
  std::int32_t Left;
  std::int32_t Right;
  std::string Input;
  std::vector<std::int32_t> Expected;
};

void PrintTo(const TConvertCase& c, std::ostream* out) {
  *out << c.Name;
}

class ChannelConversion : public WaveFile, public ::testing::WithParamInterface<TConvertCase> {};

TEST_P(ChannelConversion, GivesTheseSamples) {
  const TConvertCase& c = GetParam();
  Read(Canonical(c.From, 11025, c.Bits, c.Input));
  const auto converted = Wave.ConvertChannels(c.To, c.Left, c.Right);
  EXPECT_EQ(converted->Format().Channels, c.To);
  // Conversion changes the channels but neither the rate, the sample size nor the number of
  // frames.
  EXPECT_EQ(converted->Format().SampleRate, 11025u);
  EXPECT_EQ(converted->Format().BitsPerSample, c.Bits);
  EXPECT_EQ(converted->SampleCount(), Wave.SampleCount());
  ExpectCanonicalHeader(*converted);
  EXPECT_EQ(Samples(*converted), c.Expected);
}

// Bytes are scaled around 128: 131 is +3, halved to 1 and stored as 129, and 125 becomes 127. At
// volume 16384, -7 gives -1.75 and is cut to -1. Stereo bytes 255 and 0 are 127 and -128, whose
// sum -1 halves to 0, stored as 128; 200 and 100 are 72 and -28, giving 22 and thus 150. Doubling
// 20000 gives 40000, which is held at 32767 and must not wrap to a negative value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelConversion,
    ::testing::Values(
        TConvertCase{"Mono8ToStereoLeftOnly",
                     8,
                     1,
                     2,
                     65536,
                     0,
                     S8({0, 100, 128, 255}),
                     {0, 128, 100, 128, 128, 128, 255, 128}},
        TConvertCase{"Mono8ToStereoHalfTruncatesTowardSilence",
                     8,
                     1,
                     2,
                     32768,
                     32768,
                     S8({131, 125}),
                     {129, 129, 127, 127}},
        TConvertCase{"Mono16ToStereoHalfTruncatesTowardZero",
                     16,
                     1,
                     2,
                     32768,
                     32768,
                     S16({3, -3, 32767, -32768}),
                     {1, 1, -1, -1, 16383, 16383, -16384, -16384}},
        TConvertCase{"Mono16ToMonoIgnoresTheVolumes", 16, 1, 1, 0, 0, S16({5, -5}), {5, -5}},
        TConvertCase{"Stereo16ToStereoByChannel",
                     16,
                     2,
                     2,
                     65536,
                     16384,
                     S16({100, 100, -7, -7}),
                     {100, 25, -7, -1}},
        TConvertCase{"Stereo16ToMonoHalvesTheSumTowardZero",
                     16,
                     2,
                     1,
                     65536,
                     65536,
                     S16({3, 0, -3, 0, 32767, 32767, -32768, -32768}),
                     {1, -1, 32767, -32768}},
        TConvertCase{"Stereo8ToMono", 8, 2, 1, 65536, 65536, S8({255, 0, 200, 100}), {128, 150}},
        TConvertCase{"LoudVolumesStayWithinTheSampleRange",
                     16,
                     1,
                     2,
                     131072,
                     131072,
                     S16({20000, -20000}),
                     {32767, 32767, -32768, -32768}}),
    [](const ::testing::TestParamInfo<TConvertCase>& caseInfo) { return caseInfo.param.Name; });

TEST_F(WaveFile, ConversionsItCannotMakeGiveSilentZeroBytes) {
  // The first and last pairs have a sample size that is not converted, the middle one a channel
  // count that is not.
  for (const auto& [channels, bits] : {std::pair<int, int>{1, 24}, {3, 16}, {2, 32}}) {
    // Two frames filled with 0x55, so that a byte copied by mistake would show among the zeros.
    Read(Canonical(static_cast<std::uint16_t>(channels), 8000, static_cast<std::uint16_t>(bits),
                   std::string(static_cast<std::size_t>(channels * bits / 8 * 2), '\x55')));
    const auto converted = Wave.ConvertChannels(2, 65536, 65536);
    EXPECT_EQ(converted->SampleCount(), 2);
    // Two frames of two channels: 24 bits give 12 bytes, 16 bits give 8 and 32 bits give 16.
    EXPECT_EQ(converted->DataBytes(), 2 * 2 * bits / 8);
    EXPECT_TRUE(std::all_of(converted->Data().begin(), converted->Data().end(),
                            [](std::uint8_t b) { return b == 0; }))
        << channels << " channels of " << bits << " bits";
  }
}

// ---- Length ----

struct TLengthCase {
  std::int64_t Frames;
  std::uint32_t Rate;
  std::int64_t Milliseconds;
};

void PrintTo(const TLengthCase& c, std::ostream* out) {
  *out << c.Frames << " frames at " << c.Rate << " Hz";
}

class WaveLengthRounding : public ::testing::TestWithParam<TLengthCase> {};

TEST_P(WaveLengthRounding, IsTheNearestMillisecond) {
  const TLengthCase& c = GetParam();
  // Samples without bits take no memory, whatever their count.
  TWave wave(1, c.Rate, 0);
  wave.SetSampleCount(c.Frames);
  EXPECT_EQ(wave.GetLength(), c.Milliseconds);
}

// The length is frames * 1000 / rate, rounded to the nearest millisecond with halves going up. A
// rate of 0 gives 0 instead of a division by zero. The last case, 2^40 frames at 8000 Hz, comes to
// 2^37 ms and needs 64 bits throughout.
INSTANTIATE_TEST_SUITE_P(Cases, WaveLengthRounding,
                         ::testing::Values(TLengthCase{44100, 44100, 1000},
                                           TLengthCase{1, 2000, 1},        // 0.5 rounds up
                                           TLengthCase{1, 2001, 0},        // 0.49975
                                           TLengthCase{3, 2000, 2},        // 1.5
                                           TLengthCase{22049, 44100, 500}, // 499.977
                                           TLengthCase{22028, 44100, 500}, // 499.501
                                           TLengthCase{22027, 44100, 499}, // 499.478
                                           TLengthCase{100, 0, 0},
                                           TLengthCase{std::int64_t{1} << 40, 8000, 137438953472}));

TEST_F(WaveFile, WaveLengthReadsOnlyTheFormatAndTheCounts) {
  const std::string path =
      Tree.WriteFile("mu.wav", Canonical(1, 8000, 8, std::string(4000, '\x7F'), WAVE_FORMAT_MULAW));
  // 4000 one-byte frames at 8000 Hz last half a second; the length needs no expansion.
  EXPECT_EQ(WaveLength(path), 500);
  Wave.WithoutData = true;
  Wave.ReadFromFile(path);
  EXPECT_EQ(Wave.SampleCount(), 4000);
  // The bytes are those in the file; expansion would have made them 8000.
  EXPECT_EQ(Wave.DataBytes(), 4000);
  // Without its samples the wave is neither held nor expanded.
  EXPECT_TRUE(Wave.Image().empty());
  EXPECT_TRUE(Wave.Data().empty());
  EXPECT_EQ(Wave.Format().FormatTag, WAVE_FORMAT_MULAW);
  // A frame within the count but without held data reads as 0, so callers cannot tell it from
  // silence.
  EXPECT_EQ(Wave.Sample(0, 0), 0);
  // A missing file has length 0, and asking for it raises no message.
  EXPECT_EQ(WaveLength(Tree.Path("missing.wav")), 0);
  EXPECT_TRUE(Reports().isEmpty());
}

// ---- The program's own sounds ----

std::string SoundsDir() {
  // The folder is fixed when the tests are compiled. It must end with a separator, because file
  // names are appended to it directly.
  return TALLYRA_SOUNDS_DIR;
}

struct TProgramSound {
  const char* File;
  std::int64_t Frames;
  std::int64_t Milliseconds;
  // Sign changes of a sound of steady pitches: twice its cycles; 0 for sounds of mixed
  // pitches (clicks and bells).
  int Crossings;
};

void PrintTo(const TProgramSound& c, std::ostream* out) {
  *out << c.File;
}

class ProgramSounds : public WaveFile, public ::testing::WithParamInterface<TProgramSound> {};

// Counts how often the first channel changes between positive and negative. Zeros are passed over,
// so 5, 0, -3, 2 gives two changes and silence gives none.
int SignChanges(const TWave& Wave) {
  int changes = 0;
  int last = 0;
  for (std::int64_t i = 0; i < Wave.SampleCount(); ++i) {
    const int s = Wave.Sample(i, 0);
    if (s == 0)
      continue;
    const int sign = s > 0 ? 1 : -1;
    // The first non-zero sample only sets the sign, since last is still 0 then.
    changes += last != 0 && sign != last;
    last = sign;
  }
  return changes;
}

TEST_P(ProgramSounds, ReadBackAsSmallMonoSixteenBitWaves) {
  const TProgramSound& c = GetParam();
  const std::string path = SoundsDir() + c.File;
  // Without the file the checks below would only pile up, so the test ends here.
  ASSERT_TRUE(std::filesystem::exists(path)) << "run scripts/make_sounds.py";
  EXPECT_LT(std::filesystem::file_size(path), 100'000u);
  Wave.ReadFromFile(path);
  EXPECT_TRUE(Reports().isEmpty());
  const TWaveFormatChunk& f = Wave.Format();
  EXPECT_EQ(f.FormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f.Channels, 1);
  EXPECT_EQ(f.SampleRate, 22050u);
  EXPECT_EQ(f.BitsPerSample, 16);
  EXPECT_EQ(f.BytesPerSample, 2);
  EXPECT_EQ(f.BytesPerSecond, 44100u);
  ExpectCanonicalHeader(Wave);
  EXPECT_EQ(Wave.SampleCount(), c.Frames);
  EXPECT_EQ(Wave.GetLength(), c.Milliseconds);
  EXPECT_EQ(WaveLength(path), c.Milliseconds);

  // Silence at both ends, loud enough in between and never clipped.
  EXPECT_EQ(Wave.Sample(0, 0), 0);
  EXPECT_EQ(Wave.Sample(c.Frames - 1, 0), 0);
  std::int32_t peak = 0;
  for (std::int64_t i = 0; i < c.Frames; ++i)
    peak = std::max(peak, std::abs(Wave.Sample(i, 0)));
  // The peak has to lie above 9830 and below 29490.
  EXPECT_GT(peak, 32767 * 3 / 10);
  EXPECT_LT(peak, 32767 * 9 / 10);
  if (c.Crossings > 0) {
    // The tolerance of 1.5 percent, about 8 for 528 changes, leaves room for tones that do not
    // begin or end on a whole cycle.
    EXPECT_NEAR(SignChanges(Wave), c.Crossings, c.Crossings * 0.015);
  }
}

// The length follows from the frames: 882 / 22050 is 40 ms. A steady tone crosses zero twice per
// cycle, so 660 Hz for 0.4 s gives 528. For SystemHand the two tones add up to 99 + 110 = 209, and
// for SystemQuestion to 125.6 + 313.6, about 439.
INSTANTIATE_TEST_SUITE_P(Files, ProgramSounds,
                         ::testing::Values(TProgramSound{"BDown.wav", 882, 40, 0},
                                           TProgramSound{"BUp.wav", 882, 40, 0},
                                           TProgramSound{"SystemAsterisk.wav", 17640, 800, 0},
                                           // 660 Hz for 0.4 s
                                           TProgramSound{"Default.wav", 8820, 400, 528},
                                           // twice 880 Hz for 0.09 s
                                           TProgramSound{"SystemExclamation.wav", 6615, 300, 317},
                                           // 330 Hz for 0.15 s, then 220 Hz for 0.25 s
                                           TProgramSound{"SystemHand.wav", 9702, 440, 209},
                                           // 523.25 Hz for 0.12 s, then 784 Hz for 0.2 s
                                           TProgramSound{"SystemQuestion.wav", 7938, 360, 439}),
                         [](const ::testing::TestParamInfo<TProgramSound>& caseInfo) {
                           // Test names may hold only letters, digits and underscores, so the name
                           // is cut before the dot.
                           std::string name = caseInfo.param.File;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(WaveFile, TheWarningBeepsTwiceWithSilenceBetween) {
  // The range checked, frames 1990 to 3299, stays a few frames inside the pause so that rounding
  // at its ends does not matter.
  Wave.ReadFromFile(SoundsDir() + "SystemExclamation.wav");
  // The beeps end at 0.09 s (frame 1984) and start again at 0.15 s (frame 3308).
  for (std::int64_t i = 1990; i < 3300; ++i)
    ASSERT_EQ(Wave.Sample(i, 0), 0) << "frame " << i;
  // One frame inside either beep, at about 0.05 s and 0.18 s, shows that the whole file is not
  // silent.
  EXPECT_NE(Wave.Sample(1000, 0), 0);
  EXPECT_NE(Wave.Sample(4000, 0), 0);
}

TEST(ProgramSoundFiles, EverySoundTheProgramPlaysHasItsFile) {
  for (int index : {0, 2, 3, 4, 12}) {
    // The table gives a path with a folder; only the file name is looked up in the folder of the
    // sources.
    const std::string name = ExtractFileName(WinSoundFileName(index));
    EXPECT_TRUE(std::filesystem::exists(SoundsDir() + name)) << name;
  }
  for (const char* name : {"BDown.wav", "BUp.wav"})
    EXPECT_TRUE(std::filesystem::exists(SoundsDir() + name)) << name;
}

// ---- Players ----

// A program folder of the test's own with two of the system sounds in its Sounds folder, and
// no desktop sound theme.
class Players : public WaveFile {
protected:
  void SetUp() override {
    // Recorded waves are described by their frame count here, so the tests can expect texts such
    // as "wave of 4".
    Output.WaveText = [](const TWave& Played) {
      return "wave of " + std::to_string(Played.SampleCount());
    };
    FinalizePaths();
    InitPaths(Tree.WriteFile("prog/tallyra", ""));
    Tree.WriteFile("prog/Sounds/SystemAsterisk.wav", Canonical(1, 8000, 8, "x"));
    Tree.WriteFile("prog/Sounds/Default.wav", Canonical(1, 8000, 8, "x"));
  }
  // The paths are shared by the whole test program and must not go on pointing into this test's
  // folder.
  void TearDown() override { FinalizePaths(); }

  // Tree belongs to the base class and is therefore already built when these initializers use it.
  EnvScope ThemeHome{"XDG_DATA_HOME", Tree.Path("no-theme")};
  EnvScope ThemeDirs{"XDG_DATA_DIRS", Tree.Path("no-theme")};
  test::RecordingOutput Output;
};

TEST_F(Players, ASystemSoundPlaysItsWaveFileFromTheSoundsFolder) {
  PlayWinSound(0);
  PlayWinSound(3);
  EXPECT_EQ(Output.Calls,
            (std::vector<std::string>{"file " + Tree.Path("prog/Sounds/SystemAsterisk.wav"),
                                      "file " + Tree.Path("prog/Sounds/Default.wav")}));
  // Each play logs two lines, first the event and then the file chosen for it. The filter keeps
  // other debug lines out of the comparison.
  EXPECT_EQ(
      Log.At(mlDebug).filter(QStringLiteral("Play ")),
      (QStringList{"Play windows sound SystemAsterisk.",
                   "Play sound " + PathToText(Tree.Path("prog/Sounds/SystemAsterisk.wav")) + ".",
                   "Play windows sound .Default.",
                   "Play sound " + PathToText(Tree.Path("prog/Sounds/Default.wav")) + "."}));
}

TEST_F(Players, ASystemSoundWithoutAFileOrOutsideTheTablePlaysNothing) {
  // This event has an entry in the table but no file in this folder; that is passed over quietly,
  // just like the two indexes outside the table.
  PlayWinSound(2);
  PlayWinSound(-1);
  PlayWinSound(WinSoundCount);
  EXPECT_TRUE(Output.Calls.empty());
  EXPECT_TRUE(Reports().isEmpty());
}

TEST_F(Players, ASoundFileIsExpandedAndAnEmptyNamePlaysNothing) {
  // A relative name is taken from the program folder, whatever the current directory is.
  PlaySoundFile("Sounds/Default.wav");
  PlaySoundFile("");
  EXPECT_EQ(Output.Calls, std::vector<std::string>{"file " + Tree.Path("prog/Sounds/Default.wav")});
  // The empty name still leaves its line in the log, although nothing reaches the output.
  EXPECT_TRUE(Log.At(mlDebug).contains(QStringLiteral("Play sound .")));
}

TEST_F(Players, AWaveIsHandedToTheOutputAndFailuresAreReported) {
  Read(Canonical(1, 8000, 16, FourFrames));
  Wave.Play();
  StopSound();
  EXPECT_EQ(Output.Calls, (std::vector<std::string>{"wave of 4", "stop"}));
  EXPECT_TRUE(Reports().isEmpty());
  // Any result other than 0 is taken as an error code, whose text is then reported.
  Output.Result = 5;
  Wave.Play();
  EXPECT_EQ(Reports(), QStringList{ErrorCodeToStr(5)});
}

TEST_F(WaveFile, WithoutAnOutputNothingPlaysAndNothingFails) {
  Read(Canonical(1, 8000, 16, FourFrames));
  // This fixture installs no output, so the three calls must return without playing or reporting
  // anything. The file played last is the one that Read has just written.
  Wave.Play();
  StopSound();
  PlaySoundFile(Tree.Path("w.wav"));
  EXPECT_TRUE(Reports().isEmpty());
}

} // namespace
} // namespace tallyra
