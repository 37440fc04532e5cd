// A 16-bit mono PCM WAV file, written under a staging name and given its
// name only when complete, so a failed decode leaves no half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "staged_file.h"

namespace vp::cli {

class WavWriter {
  public:
    // Starts `path` at `sampleRate` samples per second; false when it cannot be created.
    bool open(const std::filesystem::path& path, int sampleRate);
    bool write(std::span<const std::int16_t> samples);
    // Fills in the sizes and gives the file its name.
    bool finish();

  private:
    transfer::StagedFile file_;
    std::uint64_t dataBytes_ = 0;
};

// The 44-byte header of a 16-bit mono PCM WAV file holding `dataBytes` bytes of samples.
std::array<std::uint8_t, 44> WavHeader(int sampleRate, std::uint32_t dataBytes);

}  // namespace vp::cli
