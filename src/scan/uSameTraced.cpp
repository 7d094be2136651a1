#include "common/uMath.h"
#include "log/uMsg.h"
#include "log/uParserMsg.h"
#include "scan/uEngine.h"
#include "scan/uEngineShared.h"
#include "storage/uFiles.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Same-file detection, the traced mode (every candidate of equal size compared and logged),
// and the comparison of two files that both modes end with.

namespace tallyra {

using engine::Count;
using engine::DosTimeOf;

// What one pass over the primary file, with the other file read alongside, found out.
struct TEngine::TPass {
  bool PrimaryRead = true; // the primary file was read to its end
  std::uint32_t PrimarySum = 0;
  std::uint64_t PrimaryDigest = FingerprintSeed;
  bool OtherRead = false; // the other file was read to its end too
  std::uint32_t OtherSum = 0;
  std::uint64_t OtherDigest = FingerprintSeed;
  bool Differ = false;      // a block of the two differed
  bool ComparedAll = false; // every block was compared and equal
};

void TEngine::TraceSame(int FolderHandle, std::uint32_t Row) {
  TSameFile& me = SameFileList[Row];
  const std::int64_t size = me.Size;
  const std::int32_t time = Flags.DateTime ? 0 : DosTimeOf(me.ScanTime);
  TScanFile file1(FFilePath, FolderHandle, FFilePath.c_str() + FPath.size(), SameFileList.Id(me),
                  size);
  std::uint32_t checksum1 = ChecksumUnknown;
  std::uint64_t fingerprint1 = FingerprintUnknown;
  for (TCandidate& candidate : FSizeIndex.Candidates(size)) {
    if (candidate.Unreadable || candidate.Time != time)
      continue;
    const auto index = static_cast<std::uint32_t>(candidate.Index);
    TScanFile file2 = EntryFile(index);
    const TOutcome outcome = Compare(file1, file2, size, SameFileList[index].Size, checksum1,
                                     candidate.Checksum, fingerprint1, candidate.Fingerprint);
    switch (outcome) {
    case coSame:
      RecordCopy(index, Row);
      return;
    case coFailed1: // this file cannot be read: it takes no further part
      me.Set(TSameFile::Unreadable);
      return;
    case coStopped:
      return;
    case coFailed2:
      candidate.Unreadable = true;
      break;
    case coDiffer:
      break;
    }
  }
  ++SameFileCount;
  FSizeIndex.Add(size,
                 TCandidate{static_cast<std::int32_t>(Row), checksum1, time, false, fingerprint1});
}

bool TEngine::CompareFiles(const std::string& Name1, const std::string& Name2,
                           std::uint32_t& Checksum1, std::int64_t Size2, std::int64_t Size1,
                           std::uint32_t& Checksum2) {
  std::uint64_t fingerprint1 = FingerprintUnknown;
  std::uint64_t fingerprint2 = FingerprintUnknown;
  return CompareFiles(Name1, Name2, Checksum1, Size2, Size1, Checksum2, fingerprint1, fingerprint2);
}

bool TEngine::CompareFiles(const std::string& Name1, const std::string& Name2,
                           std::uint32_t& Checksum1, std::int64_t Size2, std::int64_t Size1,
                           std::uint32_t& Checksum2, std::uint64_t& Fingerprint1,
                           std::uint64_t& Fingerprint2) {
  TScanFile file1(Name1, AT_FDCWD, Name1.c_str(), {}, Size1);
  TScanFile file2(Name2, AT_FDCWD, Name2.c_str(), {}, Size2);
  return Compare(file1, file2, Size1, Size2, Checksum1, Checksum2, Fingerprint1, Fingerprint2) ==
         coSame;
}

TEngine::TOutcome TEngine::Compare(TScanFile& File1, TScanFile& File2, std::int64_t Size1,
                                   std::int64_t Size2, std::uint32_t& Checksum1,
                                   std::uint32_t& Checksum2, std::uint64_t& Fingerprint1,
                                   std::uint64_t& Fingerprint2) {
  if (Size1 != Size2)
    return coDiffer;
  const std::uint32_t start = TickCount();
  FStopped = false;
  const TOutcome outcome =
      ComparePair(File1, File2, Size1, Checksum1, Checksum2, Fingerprint1, Fingerprint2);
  File1.Close();
  File2.Close();
  switch (outcome) {
  case coSame:
  case coDiffer:
    if (TraceRoom())
      AddLog(QStringLiteral("Same ") +
             (outcome == coSame ? QStringLiteral("true") : QStringLiteral("false")) +
             QLatin1Char(' ') + MsToText(TickDifference(TickCount(), start), tdAuto, 3, ofDisplay) +
             QLatin1Char(' ') + FView.PathText(std::string(File1.Path())) + QStringLiteral("; ") +
             FView.PathText(std::string(File2.Path())));
    break;
  case coFailed1:
    AddLogError(File1.Path(), File1.Error());
    break;
  case coFailed2:
    AddLogError(File2.Path(), File2.Error());
    break;
  case coStopped:
    break;
  }
  return outcome;
}

// The answer, checksums and Logs lines are those of the plain order: the checksum of
// file 1 if unknown, then that of file 2 if unknown, then, when they agree, a comparison
// of both from the start. The bytes are read fewer times: while a checksum is computed,
// the other file is read alongside and compared block by block, so a pair of copies is read
// once. When both checksums are unknown, both files are read in full anyway. When only one
// is, reading the other is a bet on a copy: it is made for files of more than one block,
// where a copy would otherwise cost a second full read, and it stops at the first block
// that differs. If reading the other file alongside fails, its turn in the plain order
// comes again and gives the failure then.
//
// A checksum is made together with a digest of every byte; a pair whose digests differ is
// answered false after its "Real comparation" line without reading the files again.
TEngine::TOutcome TEngine::ComparePair(TScanFile& File1, TScanFile& File2, std::int64_t Size,
                                       std::uint32_t& Checksum1, std::uint32_t& Checksum2,
                                       std::uint64_t& Fingerprint1, std::uint64_t& Fingerprint2) {
  const auto failed = [&](const TScanFile& File) {
    return FStopped ? coStopped : (&File == &File1 ? coFailed1 : coFailed2);
  };
  const auto digestsDiffer = [&] {
    return Fingerprint1 != FingerprintUnknown && Fingerprint2 != FingerprintUnknown &&
           Fingerprint1 != Fingerprint2;
  };
  const bool need1 = Checksum1 == ChecksumUnknown;
  const bool need2 = Checksum2 == ChecksumUnknown;
  if (need1 || need2) {
    TScanFile& primary = need1 ? File1 : File2;
    TScanFile& other = need1 ? File2 : File1;
    std::byte* primaryBuffer = need1 ? ScanBuffer1() : ScanBuffer2();
    std::byte* otherBuffer = need1 ? ScanBuffer2() : ScanBuffer1();
    const bool otherSum = need1 && need2;
    if (TraceRoom())
      AddLog(QStringLiteral("Creating checksum ") + FView.PathText(std::string(primary.Path())));
    if (!primary.Open())
      return failed(primary);
    if (otherSum || Size > static_cast<std::int64_t>(ScanBufferSize))
      (void)other.Open();
    const TPass pass = ReadAlong(primary, primaryBuffer, other, otherBuffer, Size, otherSum);
    (need1 ? Checksum1 : Checksum2) = pass.PrimarySum;
    (need1 ? Fingerprint1 : Fingerprint2) =
        pass.PrimaryRead ? FinishFingerprint(pass.PrimaryDigest) : FingerprintUnknown;
    if (!pass.PrimaryRead)
      return failed(primary);
    if (otherSum) {
      if (TraceRoom())
        AddLog(QStringLiteral("Creating checksum ") + FView.PathText(std::string(File2.Path())));
      if (pass.OtherRead) {
        Checksum2 = pass.OtherSum;
        Fingerprint2 = FinishFingerprint(pass.OtherDigest);
      } else if (!File2.OpenAtStart() ||
                 !FileChecksum(File2, ScanBuffer2(), Size, Checksum2, Fingerprint2)) {
        return failed(File2);
      }
    }
    if (Checksum1 != Checksum2)
      return coDiffer;
    if (TraceRoom())
      AddLog(QStringLiteral("Real comparation"));
    if (pass.Differ || digestsDiffer())
      return coDiffer;
    if (pass.ComparedAll)
      return coSame;
    // A file of one block is still whole in its buffer: only the other one is read.
    if (!otherSum && Size <= static_cast<std::int64_t>(ScanBufferSize)) {
      const auto count = static_cast<std::uint32_t>(Size);
      if (!other.OpenAtStart() || !other.ReadBlock(otherBuffer, count))
        return failed(other);
      return std::memcmp(otherBuffer, primaryBuffer, count) == 0 ? coSame : coDiffer;
    }
  } else {
    if (Checksum1 != Checksum2)
      return coDiffer;
    if (TraceRoom())
      AddLog(QStringLiteral("Real comparation"));
    if (digestsDiffer())
      return coDiffer;
  }
  return ByteCompare(File1, File2, Size);
}

TEngine::TPass TEngine::ReadAlong(TScanFile& Primary, std::byte* PrimaryBuffer, TScanFile& Other,
                                  std::byte* OtherBuffer, std::int64_t Size, bool OtherSum) {
  TPass pass;
  bool along = Other.IsOpen();
  bool comparing = along;
  for (std::int64_t done = 0; done < Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, ScanBufferSize));
    if (!KeepAlive()) {
      FStopped = true;
      pass.PrimaryRead = false;
      return pass;
    }
    if (!Primary.ReadBlock(PrimaryBuffer, count)) {
      pass.PrimaryRead = false;
      return pass;
    }
    pass.PrimarySum ^= BlockChecksum(PrimaryBuffer, count);
    pass.PrimaryDigest = FoldFingerprint(pass.PrimaryDigest, PrimaryBuffer, count);
    if (along) {
      if (!Other.ReadBlock(OtherBuffer, count)) {
        along = false;
        comparing = false;
      } else {
        if (OtherSum) {
          pass.OtherSum ^= BlockChecksum(OtherBuffer, count);
          pass.OtherDigest = FoldFingerprint(pass.OtherDigest, OtherBuffer, count);
        }
        if (comparing && std::memcmp(PrimaryBuffer, OtherBuffer, count) != 0) {
          comparing = false;
          pass.Differ = true;
          along = OtherSum; // without a checksum to finish, the other file is done
        }
      }
    }
    done += count;
  }
  pass.OtherRead = along;
  pass.ComparedAll = comparing;
  return pass;
}

bool TEngine::FileChecksum(TScanFile& File, std::byte* Buffer, std::int64_t Size,
                           std::uint32_t& Checksum, std::uint64_t& Fingerprint) {
  Checksum = 0;
  Fingerprint = FingerprintUnknown;
  std::uint64_t digest = FingerprintSeed;
  for (std::int64_t done = 0; done < Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, ScanBufferSize));
    if (!KeepAlive()) {
      FStopped = true;
      return false;
    }
    if (!File.ReadBlock(Buffer, count))
      return false;
    Checksum ^= BlockChecksum(Buffer, count);
    digest = FoldFingerprint(digest, Buffer, count);
    done += count;
  }
  Fingerprint = FinishFingerprint(digest);
  return true;
}

TEngine::TOutcome TEngine::ByteCompare(TScanFile& File1, TScanFile& File2, std::int64_t Size) {
  if (!File1.OpenAtStart())
    return coFailed1;
  if (!File2.OpenAtStart())
    return coFailed2;
  for (std::int64_t done = 0; done < Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, ScanBufferSize));
    if (!KeepAlive())
      return coStopped;
    if (!File1.ReadBlock(ScanBuffer1(), count))
      return coFailed1;
    if (!File2.ReadBlock(ScanBuffer2(), count))
      return coFailed2;
    if (std::memcmp(ScanBuffer1(), ScanBuffer2(), count) != 0)
      return coDiffer;
    done += count;
  }
  return coSame;
}

} // namespace tallyra
