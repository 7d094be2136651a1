#pragma once

// A sound output for tests: becomes the output for its lifetime and records every call, a
// wave as its channel count and the first frame's two samples ("wave 2 channels, 0 2000"), a
// file as "file " + its name, a stop as "stop". Every call succeeds.

#include "sound/uWave.h"

#include <string>
#include <vector>

namespace tallyra::test {

class RecordingOutput final : public TSoundOutput {
public:
  RecordingOutput() : FPrevious(SetSoundOutput(this)) {}
  ~RecordingOutput() override { SetSoundOutput(FPrevious); }
  RecordingOutput(const RecordingOutput&) = delete;
  RecordingOutput& operator=(const RecordingOutput&) = delete;

  std::uint32_t PlayWave(const TWave& Wave) override {
    Calls.push_back("wave " + std::to_string(Wave.Format().Channels) + " channels, " +
                    std::to_string(Wave.Sample(0, 0)) + " " + std::to_string(Wave.Sample(0, 1)));
    return 0;
  }
  std::uint32_t PlayFile(const std::string& FileName) override {
    Calls.push_back("file " + FileName);
    return 0;
  }
  std::uint32_t Stop() override {
    Calls.push_back("stop");
    return 0;
  }

  std::vector<std::string> Calls;

private:
  TSoundOutput* FPrevious;
};

} // namespace tallyra::test
