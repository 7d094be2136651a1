// libFuzzer harness for TWave::ReadFromFile: each input is written to a temporary file and
// read as a wave, with and without its samples, and then sampled, converted and measured.
// Reports go to the headless responder, which answers none of them.

#include "FuzzSupport.h"
#include "sound/uWave.h"

#include <cstddef>
#include <cstdint>

namespace {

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
  const std::string input = tallyra::fuzz::WriteInputFile("Input.wav", Data, Size);
  for (bool withoutData : {false, true}) {
    tallyra::TWave wave;
    wave.WithoutData = withoutData;
    wave.ReadFromFile(input);
    Exercise(wave);
  }
  return 0;
}
