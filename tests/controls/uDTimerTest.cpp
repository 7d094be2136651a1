/*
 * Tests TDTimer and the idle driver all timers share against a clock that stands still until a
 * test moves it. The fixture installs Now as the clock at 1000 ticks a second; RunUntil advances
 * it and gives the driver one idle pass per step, and in a pass the driver calls the handlers that
 * have come due. A timer must exist before a pass runs, because the driver's instance is null
 * without one.
 */
#include "controls/uDTimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace tallyra {
namespace {

// A millisecond clock that the test moves by hand.
class DTimer : public ::testing::Test {
protected:
  DTimer() {
    SetTimerClock([this] { return Now; }, 1000);
  }
  // The clock function captures the fixture's this, so it has to be taken out before Now goes
  // away.
  ~DTimer() override { SetTimerClock({}, 0); }

  // Runs idle passes at every millisecond up to and including Until.
  void RunUntil(std::int64_t Until) {
    // A handler may move Now too, so the loop can end beyond Until.
    while (Now < Until) {
      ++Now;
      TDIdleTimer::Instance()->IdlePass();
    }
  }

  std::int64_t Now = 0;
};

TEST_F(DTimer, TwentyFivePerSecondFiresTwentyFiveTimesInASecond) {
  TDTimer timer;
  timer.SetEventStep(esFrequency);
  timer.SetInterval(25);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  int fired = 0;
  timer.SetOnTimer([&](TDTimer&) { ++fired; });
  // The period is 1000 / 25 = 40 ticks and the first call comes at 20, so calls fall at 20, 60,
  // ... 980: 25 of them.
  RunUntil(999);
  EXPECT_EQ(fired, 25);
  EXPECT_EQ(timer.TotalLags, 0);
}

TEST_F(DTimer, AfterABlockOfTwentyFivePeriodsItFiresOnceCountsTheLagsAndKeepsItsPhase) {
  TDTimer timer;
  timer.SetEventStep(esFrequency);
  timer.SetInterval(25); // 40 ticks
  std::vector<std::int64_t> times;
  timer.SetOnTimer([&](TDTimer&) { times.push_back(Now); });
  RunUntil(30); // fires at 20 for the due point 40
  ASSERT_EQ(times, (std::vector<std::int64_t>{20}));
  Now = 40 + 25 * 40; // blocked for exactly 25 periods
  TDIdleTimer::Instance()->IdlePass();
  EXPECT_EQ(times.size(), 2u);
  // Due points 80, 120, ... 1040 have passed, 25 in all. One call serves them together, so
  // LagCount is 25 and 24 calls are lost.
  EXPECT_EQ(timer.TotalLags, 24);
  EXPECT_EQ(timer.LagCount, 25);
  RunUntil(1100);
  // Still 20 ticks before each multiple of 40: the initial phase.
  EXPECT_EQ(times, (std::vector<std::int64_t>{20, 1040, 1060, 1100}));
}

TEST_F(DTimer, PeriodsFollowTheEventStep) {
  TDTimer timer;
  struct Case {
    TEventStep Step;
    int Interval;
    std::int64_t Period;
  };
  // A frequency is turned into ticks, 1000 / 4 = 250. An interval of 0 counts as 1: once a second,
  // or every tick.
  for (const Case c : {Case{esInterval, 250, 250}, Case{esFrequency, 4, 250},
                       Case{esFrequency, 0, 1000}, Case{esInterval, 0, 1}}) {
    timer.SetEventStep(c.Step);
    timer.SetInterval(c.Interval);
    EXPECT_EQ(timer.Period(), c.Period) << c.Interval;
  }
  timer.SetInterval(0);
  EXPECT_EQ(timer.Interval(), 1);
}

TEST_F(DTimer, TheCpuStepLetsTheHandlerTakeItsShareOfTime) {
  TDTimer timer;
  timer.SetEventStep(esCPU);
  timer.SetInterval(50);
  timer.SetOnTimer([&](TDTimer&) { Now += 10; }); // the handler takes 10 ticks
  RunUntil(1);
  EXPECT_EQ(timer.TimWork, 10);
  // 10 ticks of work may fill 50 percent of the time, so the period becomes 10 * 100 / 50 = 20.
  EXPECT_EQ(timer.Period(), 20);
}

TEST_F(DTimer, AnExceptionInTheHandlerIsReportedAndTheTimerGoesOn) {
  TDTimer timer;
  timer.SetInterval(10);
  timer.SetOnTimer([](TDTimer&) { throw std::runtime_error("boom"); });
  RunUntil(100);
  EXPECT_GE(timer.TimerCount, 9);
}

TEST_F(DTimer, TheIdleDriverWaitsHalfTheRemainingTimeAtMostFortyMilliseconds) {
  TDTimer timer;
  timer.SetInterval(1000);
  EXPECT_EQ(TDIdleTimer::Instance()->IdlePass(), 40); // 980 ms to go
  Now = 960;                                          // 20 ms to go
  EXPECT_EQ(TDIdleTimer::Instance()->IdlePass(), 10);
  Now = 977; // 3 ms to go: half is 1, so no sleep
  EXPECT_EQ(TDIdleTimer::Instance()->IdlePass(), 0);
  timer.SetEnabled(false);
  // With no enabled timer there is nothing to wait for, which is told by -1 and not by 0.
  EXPECT_EQ(TDIdleTimer::Instance()->IdlePass(), -1);
}

TEST_F(DTimer, ActiveOnlyTimersPauseWhileTheApplicationIsInactive) {
  TDTimer timer;
  timer.SetInterval(10);
  timer.SetActiveOnly(true);
  int activations = 0, deactivations = 0;
  timer.SetOnActivate([&](TDTimer&) { ++activations; });
  timer.SetOnDeactivate([&](TDTimer&) { ++deactivations; });
  TDIdleTimer::Instance()->SetApplicationActive(false);
  RunUntil(100);
  EXPECT_EQ(timer.TimerCount, 0);
  TDIdleTimer::Instance()->SetApplicationActive(true);
  RunUntil(200);
  EXPECT_GE(timer.TimerCount, 9);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(deactivations, 1);
}

TEST_F(DTimer, TheDriverExistsWhileATimerExists) {
  EXPECT_EQ(TDIdleTimer::Instance(), nullptr);
  {
    TDTimer timer;
    EXPECT_NE(TDIdleTimer::Instance(), nullptr);
  }
  EXPECT_EQ(TDIdleTimer::Instance(), nullptr);
}

} // namespace
} // namespace tallyra
