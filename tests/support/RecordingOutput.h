#pragma once

// A sound output for tests: becomes the output for its lifetime and records every call, a
// wave by WaveText (by default its channel count and the first frame's two samples: "wave 2
// channels, 0 2000"), a file as "file " + its name, a stop as "stop". Every call returns
// Result (0, success, unless a test sets it).

#include "sound/uWave.h"

#include <functional>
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
    Calls.push_back(WaveText(Wave));
    return Result;
  }
  std::uint32_t PlayFile(const std::string& FileName) override {
    Calls.push_back("file " + FileName);
    return Result;
  }
  std::uint32_t Stop() override {
    Calls.push_back("stop");
    return Result;
  }

  std::vector<std::string> Calls;
  std::uint32_t Result = 0;
  std::function<std::string(const TWave&)> WaveText = [](const TWave& Wave) {
    return "wave " + std::to_string(Wave.Format().Channels) + " channels, " +
           std::to_string(Wave.Sample(0, 0)) + " " + std::to_string(Wave.Sample(0, 1));
  };

private:
  TSoundOutput* FPrevious;
};

} // namespace tallyra::test
