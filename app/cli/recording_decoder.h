// A recording file turned into 16-bit mono PCM: the header picks the
// decoder, and the stream after it is fed in the blocks the player uses
// (180, 360 or 720 bytes for the speech modes; whole music frames for the
// music modes), each decoder initialised before the stream and closed after
// it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace vp::cli {

struct DecodeFormat {
    int fileMode = 0;
    int sampleRate = 0;          // samples per second
    std::size_t blockBytes = 0;  // bytes handed to the decoder per call
};

// The decoding parameters of file mode 1..5; nothing for any other code.
// Music frames give 128 samples each: "Music LP" (28-byte frames, 1,750
// bytes a second) plays at 8,000 samples a second, "Music SP" (32-byte
// frames, 4,000 bytes a second) at 16,000.
std::optional<DecodeFormat> DecodeFormatForMode(int fileMode);

enum class DecodeStatus {
    Ok,
    CannotOpen,     // the file cannot be read
    InvalidFormat,  // no valid recording header
    DecoderFailed,  // the decoder could not be initialised
    SinkFailed,     // the sink refused samples
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    int fileMode = 0;
    int sampleRate = 0;
    std::uint64_t samples = 0;
};

// Receives each decoded block; returns false to stop.
using PcmSink = std::function<bool(std::span<const std::int16_t>)>;

// Decodes the recording file at `path`. `onFormat` (when set) learns the
// format before the first samples arrive.
DecodeResult DecodeRecording(const std::filesystem::path& path, const PcmSink& sink,
                             const std::function<void(const DecodeFormat&)>& onFormat = {});

}  // namespace vp::cli
