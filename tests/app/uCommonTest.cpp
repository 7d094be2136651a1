/*
 * Checks the run statistics: how often and how long the program has run and how much it has read
 * and written. RWStatistics loads the totals with false, which also counts the current run, and
 * saves them with true. The run time is the total read at the start plus the ticks since
 * StartTickCount, and a replaceable tick source lets the tests set the clock.
 */
#include "app/uCommon.h"

#include "app/ShellState.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

class RunStatistics : public ::testing::Test {
protected:
  void SetTicks(std::uint32_t Start, std::uint32_t Now_) {
    StartTickCount = Start;
    FNow = Now_;
    // The source reads FNow at each call, so raising FNow later moves the clock on.
    SetTickCountSource([this] { return FNow; });
  }
  QString Stored(TDIniFile& Ini, const char* Key) {
    return Ini.ReadString(QStringLiteral("Statistics"), QString::fromLatin1(Key),
                          QStringLiteral("-"));
  }

  test::ShellState FState;
  test::TempTree FTree;
  std::uint32_t FNow = 0;
};

TEST_F(RunStatistics, MissingSectionReadsZerosAndCountsThisRun) {
  RunCount = 7;
  RunTime = 99;
  ReadCount = 5;
  ReadBytes = 500;
  // The file is never created, so no key is found.
  TDIniFile ini(FTree.Path("missing.ini"));
  RWStatistics(&ini, false);
  EXPECT_EQ(RunCount, 8u); // a missing key keeps the value in memory
  EXPECT_EQ(RunTimeAtStart, 99u);

  RunCount = 0;
  RunTime = 0;
  RWStatistics(&ini, false);
  EXPECT_EQ(RunCount, 1u);
  EXPECT_EQ(RunTimeAtStart, 0u);
}

TEST_F(RunStatistics, ARunOfThreeAndAHalfSecondsAdds3500) {
  TDIniFile ini(FTree.WriteFile("o.ini", "\r\n[Statistics]\r\nRunCount=4\r\nRunTime=10000\r\n"
                                         "ReadCount=3\r\nReadBytes=4096\r\nWriteCount=2\r\n"
                                         "WriteBytes=8192\r\n"));
  SetTicks(1'000'000, 1'000'000);
  ReadCount = 77; // the reads while the options file loaded are not part of the totals
  RWStatistics(&ini, false);
  EXPECT_EQ(RunCount, 5u);
  EXPECT_EQ(RunTime, 10000u);
  EXPECT_EQ(ReadCount, 3u);
  EXPECT_EQ(ReadBytes, 4096);
  EXPECT_EQ(WriteCount, 2u);
  EXPECT_EQ(WriteBytes, 8192);

  // The clock moves on by 3.5 seconds: 10000 + 3500 = 13500.
  FNow += 3500;
  ReadCount += 1;
  RWStatistics(&ini, true);
  EXPECT_EQ(Stored(ini, "RunTime"), QStringLiteral("13500"));
  EXPECT_EQ(Stored(ini, "RunCount"), QStringLiteral("5"));
  EXPECT_EQ(Stored(ini, "ReadCount"), QStringLiteral("4"));
  EXPECT_FALSE(Stored(ini, "Version").isEmpty());

  // Saving again later counts from the value read at start, not from the last save.
  FNow += 500;
  RWStatistics(&ini, true);
  // 10000 + 4000 = 14000. Adding the 4000 to the last save would count the first 3500 twice and
  // give 17500.
  EXPECT_EQ(Stored(ini, "RunTime"), QStringLiteral("14000"));
}

TEST_F(RunStatistics, OneWrapOfTheTickCounterIsHarmless) {
  // 0x1000 ticks up to the wrap and 0xA8C after it make 0x1A8C; unsigned subtraction gives this
  // without a special case.
  SetTicks(0xFFFFF000u, 0x00000A8Cu);
  EXPECT_EQ(CurrentRunTime(), 0x1A8Cu);
}

TEST_F(RunStatistics, WithoutAFileOnlyTheRunTimeIsComputed) {
  SetTicks(100, 350);
  RunTimeAtStart = 1000;
  RWStatistics(nullptr, true);
  // 1000 from earlier runs plus 350 - 100 ticks of this one.
  EXPECT_EQ(RunTime, 1250u);
}

} // namespace
} // namespace tallyra
