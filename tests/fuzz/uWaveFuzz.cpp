// libFuzzer harness for TWave::ReadFromFile: each input is written to a temporary file and
// read as a wave, with and without its samples, and then sampled, converted and measured.
// Reports go to the headless responder, which answers none of them.

#include "sound/uWave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file for the whole run, rewritten for every input and removed at exit.
const std::string& InputFile() {
  static const std::string name = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyra-wave-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
      std::abort();
    ::close(fd);
    std::atexit([] { ::unlink(InputFile().c_str()); });
    return pattern;
  }();
  return name;
}

bool WriteInput(const std::uint8_t* Data, std::size_t Size) {
  FILE* f = std::fopen(InputFile().c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(Data, 1, Size, f) == Size;
  return std::fclose(f) == 0 && ok;
}

void Exercise(const tallyra::TWave& Wave) {
  const std::int64_t count = Wave.SampleCount();
  for (int channel = -1; channel <= Wave.Format().Channels && channel < 4; ++channel)
    for (std::int64_t index : {std::int64_t{0}, count / 2, count - 1, count})
      (void)Wave.Sample(index, channel);
  for (std::uint16_t channels : {1, 2}) {
    const auto converted = Wave.ConvertChannels(channels, 65536, 32768);
    (void)converted->Sample(converted->SampleCount() - 1, channels - 1);
  }
  (void)Wave.GetLength();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (!WriteInput(Data, Size))
    return 0;
  for (bool withoutData : {false, true}) {
    tallyra::TWave wave;
    wave.WithoutData = withoutData;
    wave.ReadFromFile(InputFile());
    Exercise(wave);
  }
  return 0;
}
