// What the window thread and the decode worker share during one playback:
// the request (the block to decode, written by the window thread before it
// resumes the worker) and the PCM block (written by the worker, read by the
// window thread while the worker waits). The hand-off between the two threads
// (WorkerHandoff) orders every access, so neither needs a lock of its own.
#pragma once

#include <array>
#include <cstdint>

namespace vp::playback {

// The largest block the window thread reads per feed ("Speech HQ" reads 720).
inline constexpr std::size_t kReadBufferSize = 730;
// Samples a PCM block holds; the speech modes never produce more than 4,800 a block.
inline constexpr std::size_t kPcmBlockSamples = 10'000;

struct DecodeRequest {
    const std::uint8_t* data = nullptr;  // the block just read (the read buffer)
    std::uint16_t mode = 0;              // recording mode
    std::uint16_t byteCount = 0;         // valid bytes at data
    std::uint32_t stopFlag = 0;          // non-zero: the worker finishes
};

struct PcmBlock {
    std::uint16_t sampleCount = 0;
    std::array<std::int16_t, kPcmBlockSamples> samples{};
};

}  // namespace vp::playback
