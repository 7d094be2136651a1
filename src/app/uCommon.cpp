/*
 * Keeps the program's run count, running time and file-transfer totals. Elapsed time comes from a
 * replaceable tick source and is added to the total read at start. One routine serves both
 * directions, so reading at start has to come before the save at shutdown, or the save would
 * overwrite the stored totals.
 */
#include "app/uCommon.h"

#include "app/uProjectInfo.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"

#include <ctime>

namespace tallyra {

namespace {

std::uint32_t SystemTickCount() {
  // The boot clock also advances while the machine is suspended, so sleep counts as running time.
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
  return static_cast<std::uint32_t>(ms);
}

std::function<std::uint32_t()>& TickSource() {
  static std::function<std::uint32_t()> source;
  return source;
}

const QString StatisticsSection = QStringLiteral("Statistics");

} // namespace

std::uint32_t RunCount = 0;
std::uint64_t RunTime = 0;
std::uint64_t RunTimeAtStart = 0;
std::uint32_t StartTickCount = SystemTickCount();

std::uint32_t GetTickCount() {
  const auto& source = TickSource();
  return source ? source() : SystemTickCount();
}

void SetTickCountSource(std::function<std::uint32_t()> Source) {
  TickSource() = std::move(Source);
}

std::uint64_t CurrentRunTime() {
  // Unsigned subtraction survives a wrap: start 4294967000 and now 200 give 296 + 200 = 496 ms.
  return static_cast<std::uint32_t>(GetTickCount() - StartTickCount);
}

void RWStatistics(TDIniFile* IniFile, bool Save) {
  // Adding to RunTimeAtStart rather than to RunTime keeps a second save from counting this run
  // twice.
  if (Save)
    RunTime = RunTimeAtStart + CurrentRunTime();
  if (IniFile == nullptr)
    return;
  QString version = ProjectInfo(piProductVersion);
  IniFile->RWString(StatisticsSection, QStringLiteral("Version"), version, Save);
  IniFile->RWNum(StatisticsSection, QStringLiteral("RunCount"), RunCount, Save);
  // The file holds signed 64-bit numbers; a run time never comes near their limit.
  auto runTime = static_cast<std::int64_t>(RunTime);
  IniFile->RWNum(StatisticsSection, QStringLiteral("RunTime"), runTime, Save);
  // A negative number in the file becomes 0 instead of a huge unsigned time.
  RunTime = static_cast<std::uint64_t>(std::max<std::int64_t>(runTime, 0));
  IniFile->RWNum(StatisticsSection, QStringLiteral("ReadCount"), ReadCount, Save);
  IniFile->RWNum(StatisticsSection, QStringLiteral("ReadBytes"), ReadBytes, Save);
  IniFile->RWNum(StatisticsSection, QStringLiteral("WriteCount"), WriteCount, Save);
  IniFile->RWNum(StatisticsSection, QStringLiteral("WriteBytes"), WriteBytes, Save);
  if (!Save) {
    ++RunCount;
    RunTimeAtStart = RunTime;
  }
}

} // namespace tallyra
