// Coded test streams for the speech benchmarks: one minute of frames with
// random payload bits. Every bit pattern is a legal frame for these decoders,
// so random payloads exercise every path (fractional and whole lags, every
// gain) without an encoder.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace vp::speech::bench {

// 50 frames a second of 20 ms each.
inline constexpr int kFramesPerMinute = 3000;
inline constexpr double kSecondsPerMinute = 60.0;

inline std::vector<uint8_t> RandomBytes(std::size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(byte(generator));
    }
    return bytes;
}

}  // namespace vp::speech::bench
