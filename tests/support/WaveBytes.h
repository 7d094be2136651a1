#pragma once

// The bytes of small wave files for tests: the canonical 44-byte header and the samples.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyra::test {

inline std::string LittleEndian(std::uint32_t Value, int Bytes) {
  std::string text;
  for (int i = 0; i < Bytes; ++i)
    text += static_cast<char>((Value >> (8 * i)) & 0xFF);
  return text;
}

// A RIFF WAVE file of Samples (raw bytes) in the given format.
inline std::string WaveBytes(std::uint16_t Channels, std::uint32_t Rate, std::uint16_t Bits,
                             std::string_view Samples, std::uint16_t Tag = 1) {
  const std::uint32_t frame = (Channels * Bits + 7u) / 8u;
  const auto size = static_cast<std::uint32_t>(Samples.size());
  return "RIFF" + LittleEndian(size + 36, 4) + "WAVEfmt " + LittleEndian(16, 4) +
         LittleEndian(Tag, 2) + LittleEndian(Channels, 2) + LittleEndian(Rate, 4) +
         LittleEndian(Rate * frame, 4) + LittleEndian(frame, 2) + LittleEndian(Bits, 2) + "data" +
         LittleEndian(size, 4) + std::string(Samples);
}

// Frames of 16-bit mono samples, all of Value.
inline std::string Mono16(int Frames, std::int16_t Value) {
  std::string samples;
  for (int i = 0; i < Frames; ++i)
    samples += LittleEndian(static_cast<std::uint16_t>(Value), 2);
  return samples;
}

} // namespace tallyra::test
