// Reading WAV files for import: the RIFF/WAVE container with PCM (8, 16, 24
// or 32 bits) or IEEE float (32 or 64 bits) samples, any number of channels,
// any sampling rate, delivered as mono floats in -1..1.
//
// The file is read as it is consumed, so an hour of audio costs no more
// memory than a second. Hostile or damaged files are refused with a reason
// (or, for a data chunk cut short, read up to the last whole frame); no
// header value is trusted to size anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

namespace vp::transfer {

enum class WavError {
    kNone,
    kCannotOpen,       // the file cannot be opened or read
    kNotWav,           // no RIFF/WAVE header, or no format or data chunk
    kUnsupported,      // an encoding other than PCM 8/16/24/32 or float 32/64
};

struct WavFormat {
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    bool is_float = false;
    // Whole frames in the data chunk as far as the file holds them.
    std::uint64_t frames = 0;
};

class WavReader {
  public:
    // Opens `path` and reads its header; nothing on failure, with `error` set.
    static std::optional<WavReader> Open(const std::filesystem::path& path, WavError& error);

    const WavFormat& format() const { return format_; }

    // Reads up to out.size() frames, each the mean of its channels, scaled so
    // that full scale is 1. Returns how many were read: 0 at the end of the
    // data (or when the file can no longer be read, see failed()).
    std::size_t ReadMono(std::span<float> out);

    // True when reading stopped because the file could not be read.
    bool failed() const { return failed_; }

  private:
    WavReader() = default;
    float Sample(const std::uint8_t* bytes) const;

    std::ifstream file_;
    WavFormat format_;
    int bytes_per_sample_ = 0;
    std::uint64_t frames_left_ = 0;
    bool failed_ = false;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace vp::transfer
