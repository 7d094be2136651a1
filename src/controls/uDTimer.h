#pragma once

// TDTimer, the timer driven by the application's idle time, and TDIdleTimer, the one driver
// that checks every timer. A timer fires at most once per check, counts the events it had to
// skip (TotalLags) and keeps its initial phase; its period is a time (esInterval), a rate
// (esFrequency) or a share of processor time for its handler (esCPU).
//
// Callers may rely on: the clock is a steady high-resolution one unless a test replaces it
// with SetTimerClock; an exception in OnTimer is reported and the timer goes on; the driver
// exists while at least one timer exists.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

namespace tallyra {

enum TEventStep : std::uint8_t { esInterval, esFrequency, esCPU };

// The timers' clock: ticks and ticks per second. Empty Now restores the steady clock.
void SetTimerClock(std::function<std::int64_t()> Now, std::int64_t Frequency);
[[nodiscard]] std::int64_t TimerClock();
[[nodiscard]] std::int64_t TimerFrequency();

class TDTimer : public QObject {
  Q_OBJECT
public:
  using TEvent = std::function<void(TDTimer&)>;

  explicit TDTimer(QObject* Parent = nullptr);
  ~TDTimer() override;
  TDTimer(const TDTimer&) = delete;
  TDTimer& operator=(const TDTimer&) = delete;

  [[nodiscard]] bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  [[nodiscard]] int Interval() const { return FInterval; }
  // Values below 2 are stored as 1.
  void SetInterval(int Value);
  [[nodiscard]] TEventStep EventStep() const { return FEventStep; }
  void SetEventStep(TEventStep Value);
  [[nodiscard]] bool ActiveOnly() const { return FActiveOnly; }
  void SetActiveOnly(bool Value);
  // Clears the rate and the statistics; the last leave time becomes now.
  void Reset();

  void SetOnTimer(TEvent Handler) { FOnTimer = std::move(Handler); }
  void SetOnActivate(TEvent Handler) { FOnActivate = std::move(Handler); }
  void SetOnDeactivate(TEvent Handler) { FOnDeactivate = std::move(Handler); }

  // Events per 1000 seconds, measured over each full second.
  [[nodiscard]] std::int64_t FrameRate() const { return FFrameRate; }
  [[nodiscard]] bool Suspended() const { return FSuspended; }
  // The period in clock ticks (at least 1).
  [[nodiscard]] std::int64_t Period() const;

  std::int64_t TotalLags = 0;
  std::int64_t TimerCount = 0;
  std::int64_t LagCount = 0;
  std::int64_t LagCount2 = 0;
  std::int64_t TimWork = 0;
  std::int64_t TimSleep = 0;
  std::int64_t CPUUsage = 0;  // per mille of the time since the previous call
  std::int64_t CPUUsage2 = 0; // the same over the last full second

private:
  friend class TDIdleTimer;

  // One check at Now; fires when due. Returns the clock value at which the next check is
  // due, or −1 when the timer does not run.
  std::int64_t Check(std::int64_t Now);
  void Suspend();
  void Resume();

  TEvent FOnTimer, FOnActivate, FOnDeactivate;
  std::int64_t FFrameRate = 0;
  std::int64_t FNowFrameRate = 0;
  std::int64_t FOldTime = 0;  // the last due point
  std::int64_t FOldTime2 = 0; // the start of the rate measurement
  std::int64_t FLastLeaveTime = 0;
  std::int64_t FTimWork2 = 0;
  std::int64_t FTimSleep2 = 0;
  std::int64_t FLagSum = 0;
  int FInterval = 1000;
  TEventStep FEventStep = esInterval;
  bool FActiveOnly = false;
  bool FEnabled = false;
  bool FSuspended = true;
  bool FInitialized = false;
};

// The one driver of all timers; created with the first timer, freed with the last.
class TDIdleTimer : public QObject {
  Q_OBJECT
public:
  // nullptr while no timer exists.
  [[nodiscard]] static TDIdleTimer* Instance();
  // One idle pass: checks every timer and returns how long to wait before the next pass in
  // milliseconds (half the time to the earliest due point, at most 40, 0 when that is 1 or
  // less), or −1 when no timer is pending.
  int IdlePass();
  // Called on activation changes of the application: suspends or resumes ActiveOnly timers
  // and calls OnActivate or OnDeactivate of every timer.
  void SetApplicationActive(bool Active);
  // Whether the application counts as active.
  [[nodiscard]] bool ApplicationActive() const { return FActive; }

private:
  friend class TDTimer;

  TDIdleTimer();
  static void Add(TDTimer* Timer);
  static void Remove(TDTimer* Timer);
  // Runs the idle passes from the event loop while any timer is pending.
  void Schedule(int Wait);

  std::vector<TDTimer*> Timers;
  QTimer FDriver;
  bool FActive = true;
};

} // namespace tallyra
