// 16-bit mono PCM WAV files: the 44-byte header, the samples in the file's
// byte order, and a writer that gives the file its name only when complete,
// so a failed decode leaves no half-written file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "staged_file.h"

namespace vp::transfer {

inline constexpr std::size_t kWavHeaderSize = 44;

// The header of a 16-bit mono PCM WAV file holding `dataBytes` bytes of samples.
std::array<std::uint8_t, kWavHeaderSize> WavHeader(int sampleRate, std::uint32_t dataBytes);

// `samples` as WAV data: little-endian whatever the host.
std::vector<std::uint8_t> WavSampleBytes(std::span<const std::int16_t> samples);

class WavWriter {
  public:
    // Starts `path` at `sampleRate` samples per second; false when it cannot be created.
    bool open(const std::filesystem::path& path, int sampleRate);
    bool write(std::span<const std::int16_t> samples);
    // Fills in the sizes and gives the file its name.
    bool finish();

  private:
    StagedFile file_;
    std::uint64_t dataBytes_ = 0;
};

}  // namespace vp::transfer
