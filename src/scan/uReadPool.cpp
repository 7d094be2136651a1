#include "scan/uReadPool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/sysmacros.h>
#include <system_error>

namespace tallyra {

TReadPool::TReadPool(unsigned Threads) : FThreads(Threads == 0 ? 1 : Threads) {}

void TReadPool::Grow(std::size_t Wanted) {
  // Where the process may not start that many threads (a limit on its address space or
  // its tasks), it reads with those it got, or on the calling thread alone.
  try {
    while (FWorkers.size() < Wanted) {
      const auto worker = static_cast<unsigned>(FWorkers.size());
      FWorkers.emplace_back([this, worker] { Work(worker); });
    }
  } catch (const std::system_error&) {
    FThreads = static_cast<unsigned>(FWorkers.size());
    if (FThreads <= 1) {
      Stop();
      FThreads = 1;
    }
  }
}

void TReadPool::Stop() {
  {
    const std::lock_guard lock(FLock);
    FEnd = true;
  }
  FWake.notify_all();
  for (std::thread& worker : FWorkers)
    worker.join();
  FWorkers.clear();
}

TReadPool::~TReadPool() {
  Stop();
}

void TReadPool::Hold(bool Held) {
  if (FHeld == Held)
    return; // nothing changes, nobody to wake (the engine says so at every serving)
  {
    const std::lock_guard lock(FLock);
    FHeld = Held;
  }
  if (!Held)
    FWake.notify_all();
}

void TReadPool::Work(unsigned Worker) {
  std::unique_lock lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FEnd || (FJob != nullptr && !FHeld && FNext < FCount); });
    if (FEnd)
      return;
    const TJob& job = *FJob;
    ++FRunning;
    lock.unlock();
    // Jobs are taken without the lock: with many readers and short jobs it would be held
    // more than the jobs run.
    while (!FHeld) {
      const std::size_t index = FNext++;
      if (index >= FCount)
        break;
      job(index, Worker);
    }
    lock.lock();
    // The caller is woken when the batch is done, not after every job: it serves its window
    // on a timer meanwhile.
    if (--FRunning == 0 && FNext >= FCount)
      FDone.notify_one();
  }
}

bool TReadPool::Run(std::size_t Count, const TJob& Job, const std::function<bool()>& Wait,
                    std::uint32_t IntervalMs) {
  // A thread starts with the first batch that has a job for it (here starting one takes
  // longer than a few hundred reads from the page cache): a scan whose reads the page cache
  // serves, or that has nothing to compare, starts none, and one whose few reads wait for
  // the disk starts few.
  if (Count > 1 && FThreads > 1)
    Grow(std::min<std::size_t>(Count, FThreads));
  if (FWorkers.empty()) {
    for (std::size_t index = 0; index < Count; ++index) {
      if (!Wait())
        return false;
      Job(index, 0);
    }
    return true;
  }
  std::unique_lock lock(FLock);
  FJob = &Job;
  FCount = Count;
  FNext = 0;
  // As many threads as there are jobs, at most: a thread woken for nothing costs a switch
  // (in a virtual machine, an interrupt between processors as well).
  for (std::size_t woken = 0; woken < std::min<std::size_t>(Count, FWorkers.size()); ++woken)
    FWake.notify_one();
  bool going = true;
  for (;;) {
    const auto ended = [this] { return FNext >= FCount && FRunning == 0; };
    if (FDone.wait_for(lock, std::chrono::milliseconds(IntervalMs), ended))
      break;
    if (!going)
      continue;
    lock.unlock();
    going = Wait();
    lock.lock();
    if (!going)
      FCount = FNext.load(); // what has not started will not start
  }
  FJob = nullptr;
  FCount = 0;
  FNext = 0;
  return going;
}

unsigned ReadersForDevice(std::uint64_t Device, unsigned Parallel) {
  // A partition's queue settings are those of its disk, one folder up.
  const std::string block =
      "/sys/dev/block/" + std::to_string(major(Device)) + ":" + std::to_string(minor(Device));
  for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
    std::ifstream in(block + queue);
    int rotational = -1;
    if (!(in >> rotational))
      continue;
    if (rotational != 1)
      return Parallel;
    // A virtual machine's disk says it rotates whatever lies behind it (the kernel's
    // default); measured on such a disk, reads in flight made a cold scan 1.5-2.3 times
    // faster, so it is not taken at its word.
    std::error_code error;
    const std::string device = std::filesystem::canonical(block, error).string();
    return !error && device.find("/virtio") != std::string::npos ? Parallel : 1;
  }
  return Parallel; // not a block device (tmpfs, network, overlay): no seeks to fear
}

} // namespace tallyra
