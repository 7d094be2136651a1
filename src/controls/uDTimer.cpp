/*
 * Drives the timers from one single-shot QTimer: each timeout runs a pass that calls Check on the
 * registered timers, and the pass's result sets when the driver wakes next. Check compares the
 * clock with the timer's last due point, calls the handler once the period is nearly over and
 * returns the next due point. Constructing a timer registers and enables it; enabling and
 * application activation also wake a driver that has stopped. The clock and the driver are shared
 * statics without locking, so timers belong on one thread.
 */
#include "controls/uDTimer.h"

#include "log/uMsg.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace tallyra {

namespace {

struct TClock {
  std::function<std::int64_t()> Now;
  std::int64_t Frequency = 1'000'000'000;
};

TClock& Clock() {
  static TClock clock;
  return clock;
}

TDIdleTimer*& IdleTimer() {
  static TDIdleTimer* instance = nullptr;
  return instance;
}

} // namespace

void SetTimerClock(std::function<std::int64_t()> Now, std::int64_t Frequency) {
  Clock().Now = std::move(Now);
  // The frequency is a divisor in the rate and wait sums, so it is kept at 1 or more. Time points
  // that timers already hold are not converted to the new clock.
  Clock().Frequency = Clock().Now ? std::max<std::int64_t>(Frequency, 1) : 1'000'000'000;
}

std::int64_t TimerClock() {
  if (Clock().Now)
    return Clock().Now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t TimerFrequency() {
  return Clock().Frequency;
}

TDTimer::TDTimer(QObject* Parent) : QObject(Parent) {
  // Must come first: SetEnabled uses the driver, which the first Add creates.
  TDIdleTimer::Add(this);
  SetEnabled(true);
}

TDTimer::~TDTimer() {
  TDIdleTimer::Remove(this);
}

void TDTimer::SetEnabled(bool Value) {
  if (Value == FEnabled && (FInitialized || !Value))
    return;
  FEnabled = Value;
  if (Value) {
    Reset();
    // An ActiveOnly timer enabled while the application is inactive stays suspended; the next
    // activation resumes it.
    if (!FActiveOnly || TDIdleTimer::Instance()->ApplicationActive())
      Resume();
    FInitialized = true;
    TDIdleTimer::Instance()->Schedule(0);
  } else {
    Suspend();
    FInitialized = false;
  }
}

void TDTimer::SetInterval(int Value) {
  FInterval = Value < 2 ? 1 : Value;
}

void TDTimer::SetEventStep(TEventStep Value) {
  FEventStep = Value;
}

void TDTimer::SetActiveOnly(bool Value) {
  if (FActiveOnly == Value)
    return;
  FActiveOnly = Value;
  if (FEnabled && !Value && FSuspended)
    Resume();
}

void TDTimer::Reset() {
  FFrameRate = FNowFrameRate = 0;
  TotalLags = TimerCount = LagCount = LagCount2 = 0;
  TimWork = TimSleep = CPUUsage = CPUUsage2 = 0;
  FTimWork2 = FTimSleep2 = FLagSum = 0;
  FLastLeaveTime = TimerClock();
}

void TDTimer::Suspend() {
  FSuspended = true;
}

void TDTimer::Resume() {
  FSuspended = false;
  // The due point restarts at now, so time spent suspended does not count as lag.
  FOldTime = FOldTime2 = TimerClock();
}

std::int64_t TDTimer::Period() const {
  const std::int64_t frequency = TimerFrequency();
  std::int64_t period = 1;
  switch (FEventStep) {
  case esInterval:
    period = std::int64_t{FInterval} * frequency / 1000;
    break;
  case esFrequency:
    // An Interval of 50 with nanosecond ticks gives 20,000,000 ticks, or 20 ms. SetInterval keeps
    // the divisor at 1 or more.
    period = frequency / FInterval;
    break;
  case esCPU:
    // The handler may take Interval per cent of the time: its last duration sets the pace.
    period = (TimWork * 100 + FInterval / 2) / FInterval;
    break;
  }
  return std::max<std::int64_t>(period, 1);
}

std::int64_t TDTimer::Check(std::int64_t Now) {
  if (!FEnabled || FSuspended)
    return -1;
  const std::int64_t frequency = TimerFrequency();
  // A fiftieth of a second: a 100 ms timer may fire from 80 ms after its last due point.
  const std::int64_t slack = frequency * 40 / 2000;
  const std::int64_t period = Period();
  if (Now - FOldTime + slack < period)
    return FOldTime + period - slack;

  ++FNowFrameRate;
  if (Now - FOldTime2 >= frequency) {
    // The current event is counted here, but its work and lags go to the next span. One event in 2
    // seconds gives 500.
    FFrameRate = FNowFrameRate * frequency * 1000 / (Now - FOldTime2);
    CPUUsage2 = FTimWork2 + FTimSleep2 > 0 ? FTimWork2 * 1000 / (FTimWork2 + FTimSleep2) : 0;
    LagCount2 = FLagSum;
    FNowFrameRate = 0;
    FTimWork2 = FTimSleep2 = FLagSum = 0;
    FOldTime2 = Now;
  }
  // With a period of 100 ms, a check 350 ms after the last due point gives 3: one event fires, two
  // count as lags, and the due point moves on by 300 ms. An early event still counts as one
  // period.
  LagCount = std::max<std::int64_t>((Now - FOldTime) / period, 1);
  TotalLags += LagCount - 1;
  FLagSum += LagCount - 1;
  // Advancing by whole periods keeps the phase and never fires twice to catch up.
  FOldTime += LagCount * period;

  TimSleep = Now - FLastLeaveTime;
  if (FOnTimer) {
    try {
      FOnTimer(*this);
    } catch (const std::exception& e) {
      ReportException(e, "TDTimer");
    } catch (...) {
      ReportException(QStringLiteral("Unknown exception"), "TDTimer");
    }
  }
  FLastLeaveTime = TimerClock();
  TimWork = FLastLeaveTime - Now;
  CPUUsage = TimWork + TimSleep > 0 ? TimWork * 1000 / (TimWork + TimSleep) : 0;
  FTimWork2 += TimWork;
  FTimSleep2 += TimSleep;
  ++TimerCount;
  // The period is computed again because the handler may have changed it, and esCPU depends on the
  // TimWork just measured.
  return FOldTime + Period() - slack;
}

TDIdleTimer::TDIdleTimer() {
  FDriver.setSingleShot(true);
  connect(&FDriver, &QTimer::timeout, this, [this] { Schedule(IdlePass()); });
  // Without a GUI application FActive stays true, so ActiveOnly timers run as well.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    FActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState State) {
              const bool active = State == Qt::ApplicationActive;
              if (active != FActive)
                SetApplicationActive(active);
            });
  }
}

TDIdleTimer* TDIdleTimer::Instance() {
  return IdleTimer();
}

void TDIdleTimer::Add(TDTimer* Timer) {
  if (IdleTimer() == nullptr)
    IdleTimer() = new TDIdleTimer();
  IdleTimer()->Timers.push_back(Timer);
}

void TDIdleTimer::Remove(TDTimer* Timer) {
  TDIdleTimer* idle = IdleTimer();
  if (idle == nullptr)
    return;
  std::erase(idle->Timers, Timer);
  if (idle->Timers.empty()) {
    IdleTimer() = nullptr;
    delete idle;
  }
}

int TDIdleTimer::IdlePass() {
  std::int64_t earliest = -1;
  // A handler may create or free timers; work on a copy and skip the freed ones.
  const std::vector<TDTimer*> timers = Timers;
  for (TDTimer* timer : timers) {
    if (std::find(Timers.begin(), Timers.end(), timer) == Timers.end())
      continue;
    // The clock is read anew for each timer, since earlier handlers may have taken time.
    const std::int64_t due = timer->Check(TimerClock());
    if (due >= 0 && (earliest < 0 || due < earliest))
      earliest = due;
  }
  if (earliest < 0)
    return -1;
  const std::int64_t remainingMs = (earliest - TimerClock()) * 1000 / TimerFrequency();
  // A due point 60 ms ahead waits 30 ms, then about 15; one already past gives a negative value
  // and so 0.
  const std::int64_t wait = remainingMs / 2;
  if (wait <= 1)
    return 0;
  return static_cast<int>(std::min<std::int64_t>(wait, 40));
}

void TDIdleTimer::SetApplicationActive(bool Active) {
  // Set before the handlers run, so that a timer they enable sees the new state.
  FActive = Active;
  const std::vector<TDTimer*> timers = Timers;
  for (TDTimer* timer : timers) {
    if (timer->FActiveOnly && timer->FEnabled) {
      if (Active)
        timer->Resume();
      else
        timer->Suspend();
    }
    const TDTimer::TEvent& event = Active ? timer->FOnActivate : timer->FOnDeactivate;
    if (event)
      event(*timer);
  }
  if (Active)
    Schedule(0);
}

void TDIdleTimer::Schedule(int Wait) {
  // A pending pass is only brought forward, never put off: with 5 ms left, a Wait of 30 changes
  // nothing.
  if (Wait < 0)
    FDriver.stop();
  else if (!FDriver.isActive() || FDriver.remainingTime() > Wait)
    FDriver.start(Wait);
}

} // namespace tallyra
