// Replays fuzz inputs without libFuzzer: every file of the folders (or the files) given is
// handed to the harness's LLVMFuzzerTestOneInput once, in name order. The test suite runs
// each harness this way over its seed corpus and its regression inputs, so that every
// finding once fixed stays fixed.
//
// With TALLYRA_REPLAY_ROUNDS=N the inputs are replayed N times and the resident memory after
// the first and the last round is printed: memory that grows from round to round is held by
// something that grows without bound (a cache, a list), which a leak checker does not see.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The resident set in KiB (VmRSS of /proc/self/status), or -1.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  return -1;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file())
          files.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(arg)) {
      files.push_back(arg);
    } else {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  const char* roundsText = std::getenv("TALLYRA_REPLAY_ROUNDS");
  const long rounds = roundsText != nullptr ? std::max(1L, std::atol(roundsText)) : 1;
  long afterFirst = -1;
  for (long round = 0; round < rounds; ++round) {
    for (const auto& file : files) {
      const std::vector<std::uint8_t> data = ReadAll(file);
      // An empty vector's data() may be null; libFuzzer never passes null.
      static const std::uint8_t none = 0;
      LLVMFuzzerTestOneInput(data.empty() ? &none : data.data(), data.size());
    }
    if (round == 0)
      afterFirst = ResidentKiB();
  }
  std::printf("%zu inputs replayed\n", files.size());
  if (rounds > 1)
    std::printf("%ld rounds: resident %ld KiB after the first, %ld KiB after the last\n", rounds,
                afterFirst, ResidentKiB());
  return 0;
}
