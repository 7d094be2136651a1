#pragma once

// A few reader threads for same-file detection: the engine hands them a batch of independent
// jobs (open a file, read a block of it) and waits for the batch, serving its window
// meanwhile, so that several reads are in flight on a device that gains from it. A job
// touches nothing but its own slot of the caller's data: no logging, no model, no Qt.
//
// Callers may rely on: Run returns only when no job of the batch runs any more, and every
// job that started ran to its end; with one thread every job runs on the calling thread, in
// index order; while held, no further job starts. A thread starts with the first batch of
// two or more jobs that has a job for it; those that cannot be started are done without,
// and Threads() tells how many there will be at most.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tallyra {

class TReadPool {
public:
  // Job(index, worker): worker is below Threads(), one per thread running jobs at once.
  using TJob = std::function<void(std::size_t, unsigned)>;

  explicit TReadPool(unsigned Threads);
  ~TReadPool();
  TReadPool(const TReadPool&) = delete;
  TReadPool& operator=(const TReadPool&) = delete;

  [[nodiscard]] unsigned Threads() const { return FThreads; }
  // Runs Job for every index below Count. Wait is called on the calling thread at least
  // every IntervalMs (between jobs when there is one thread); when it answers false no
  // further job starts, and Run answers false once the running ones have ended.
  bool Run(std::size_t Count, const TJob& Job, const std::function<bool()>& Wait,
           std::uint32_t IntervalMs);
  // While held (a paused scan), the threads start no further job.
  void Hold(bool Held);

private:
  void Grow(std::size_t Wanted); // starts threads until Wanted run (fewer where it cannot)
  void Work(unsigned Worker);
  void Stop(); // ends and joins the threads

  unsigned FThreads;
  std::vector<std::thread> FWorkers;
  std::mutex FLock;
  std::condition_variable FWake; // a batch, a release or the end
  std::condition_variable FDone; // a job ended
  const TJob* FJob = nullptr;
  // Jobs are taken by counting FNext up; FCount is lowered to stop a batch.
  std::atomic<std::size_t> FCount = 0;
  std::atomic<std::size_t> FNext = 0;
  std::size_t FRunning = 0; // threads taking jobs of the batch
  std::atomic<bool> FHeld = false;
  bool FEnd = false;
};

// Readers that suit the device of a file system: one where a rotating disk holds it (reads
// in flight only make the head seek), else Parallel. Device is a st_dev value. A virtual
// machine's disk counts as not rotating.
[[nodiscard]] unsigned ReadersForDevice(std::uint64_t Device, unsigned Parallel);

} // namespace tallyra
