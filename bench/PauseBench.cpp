// How long a Pause waits for the scan: a second thread posts a pause request at random
// moments; the view answers it at the next serving of the event queue, as the window's
// Pause button would, and the run continues after one 40 ms step. Prints the delay from
// each request to its answer (the window's reaction time) and the longest gap between two
// servings.
//
//   tallyra_pause_bench [--no-access] [--no-read] PATH...

#include "scan/uEngine.h"
#include "log/uMsg.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace tallyra;

double Ms(Clock::duration D) {
  return std::chrono::duration<double, std::milli>(D).count();
}

class TBenchView final : public TScanView {
public:
  TBenchView(std::vector<std::string> Paths, bool Access, bool Read)
      : FPaths(std::move(Paths)), FAccess(Access), FRead(Read) {}

  TEngine* Engine = nullptr;
  std::atomic<Clock::rep> Posted{0}; // time of an unanswered request, 0 = none
  std::vector<double> Delays;        // ms from request to answer
  double LongestGap = 0;
  long Servings = 0;

  [[nodiscard]] bool ToggleDown(TScanToggle Toggle) const override {
    switch (Toggle) {
    case stAccess:
      return FAccess;
    case stRead:
      return FRead;
    case stDOSNames:
    case stIlleagalNames:
    case stStaticCluster:
      return false;
    default:
      return true;
    }
  }
  [[nodiscard]] QString StaticClusterText() const override { return {}; }
  [[nodiscard]] TFileNames SearchPathLines() const override { return FPaths; }
  [[nodiscard]] QStringList TypeMaskLines() const override { return {}; }
  [[nodiscard]] bool SemicolonStartsComment() const override { return false; }

  void ServeEvents() override {
    const Clock::time_point now = Clock::now();
    if (Servings++ > 0)
      LongestGap = std::max(LongestGap, Ms(now - FLast));
    FLast = now;
    const Clock::rep posted = Posted.exchange(0);
    if (posted != 0 && Engine->RunState == rsRunning) {
      Delays.push_back(Ms(now - Clock::time_point(Clock::duration(posted))));
      Engine->RunState = rsPaused;
    }
  }
  void Sleep(std::uint32_t) override {
    // One pause step, then Continue.
    Engine->RunState = rsRunning;
    FLast = Clock::now();
  }

private:
  TFileNames FPaths;
  bool FAccess;
  bool FRead;
  Clock::time_point FLast;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool access = true;
  bool read = true;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-access") == 0)
      access = false;
    else if (std::strcmp(argv[i], "--no-read") == 0)
      read = false;
    else
      paths.emplace_back(argv[i]);
  }
  SetHeadlessEcho(false);
  TBenchView view(paths, access, read);
  TEngine engine(view);
  view.Engine = &engine;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> wait(50, 250);
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
      Clock::rep none = 0;
      view.Posted.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    }
  });
  const Clock::time_point start = Clock::now();
  engine.StartScan();
  const double total = Ms(Clock::now() - start);
  done = true;
  poster.join();
  std::vector<double>& d = view.Delays;
  std::sort(d.begin(), d.end());
  const auto at = [&d](double q) {
    return d.empty() ? 0.0 : d[std::min(d.size() - 1, static_cast<std::size_t>(q * d.size()))];
  };
  std::printf("scan %.0f ms, %lld files, %ld servings, longest gap between servings %.1f ms\n",
              total, static_cast<long long>(engine.FileCount), view.Servings, view.LongestGap);
  std::printf("pause requests %zu: median %.1f ms, p99 %.1f ms, max %.1f ms\n", d.size(), at(0.5),
              at(0.99), d.empty() ? 0.0 : d.back());
  return 0;
}
