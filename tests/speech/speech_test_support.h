// Helpers shared by the speech decoder tests: composing frames bit by bit,
// random streams, and decoding a stream through the libraries' entry points in
// chosen pieces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "speech/qsb.h"
#include "speech/voka_dec.h"

namespace vp::speech::test {

// Writes fields most significant bit first, the way the frames carry them.
class BitWriter {
  public:
    void Write(unsigned value, int width) {
        for (int b = width - 1; b >= 0; --b) {
            if (bit_count_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> b) & 1u) {
                bytes_.back() |= static_cast<uint8_t>(0x80u >> (bit_count_ % 8));
            }
            ++bit_count_;
        }
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int bit_count() const { return bit_count_; }

  private:
    std::vector<uint8_t> bytes_;
    int bit_count_ = 0;
};

inline std::vector<uint8_t> RandomBytes(std::size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(generator() & 0xFFu);
    }
    return bytes;
}

// Cut points: the stream is fed in pieces of the given sizes, then the rest.
using Pieces = std::vector<int>;

// Random piece sizes 0..max_piece covering `total` bytes.
inline Pieces RandomPieces(std::size_t total, int max_piece, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> size(0, max_piece);
    Pieces pieces;
    std::size_t covered = 0;
    while (covered < total) {
        const int piece = size(generator);
        pieces.push_back(piece);
        covered += static_cast<std::size_t>(piece);
    }
    return pieces;
}

// Room for what a call of `bytes` bytes can complete, plus what is pending
// (at most one frame), at the smallest frame size of either build.
inline std::size_t OutputRoom(std::size_t bytes) {
    return (bytes / 9 + 2) * 320;
}

// Decodes `stream` through libqsb with `stages`, fed in `pieces`.
inline std::vector<int16_t> DecodeQsb(const std::vector<uint8_t>& stream, short stages,
                                      const Pieces& pieces = {}) {
    QSB_DECINIT(stages);
    std::vector<int16_t> pcm;
    std::size_t at = 0;
    auto feed = [&](std::size_t count) {
        std::vector<int16_t> out(OutputRoom(count));
        short samples = -1;
        QSB_DECODER(stream.data() + at, static_cast<int>(count), out.data(), &samples);
        pcm.insert(pcm.end(), out.begin(), out.begin() + samples);
        at += count;
    };
    for (int piece : pieces) {
        feed(std::min<std::size_t>(static_cast<std::size_t>(piece), stream.size() - at));
    }
    feed(stream.size() - at);
    QSB_DECEXIT();
    return pcm;
}

// Decodes `stream` through a fresh libvoka_dec instance with `stages`.
inline std::vector<int16_t> DecodeVoka(const std::vector<uint8_t>& stream, short stages,
                                       const Pieces& pieces = {}) {
    short frame_bits = 0;
    void* decoder = SSP_DECINIT(stages, &frame_bits);
    std::vector<int16_t> pcm;
    std::size_t at = 0;
    auto feed = [&](std::size_t count) {
        std::vector<int16_t> out(OutputRoom(count));
        short samples = -1;
        SSP_DECODER(stream.data() + at, static_cast<int>(count), out.data(), &samples, decoder);
        pcm.insert(pcm.end(), out.begin(), out.begin() + samples);
        at += count;
    };
    for (int piece : pieces) {
        feed(std::min<std::size_t>(static_cast<std::size_t>(piece), stream.size() - at));
    }
    feed(stream.size() - at);
    SSP_DECEXIT(decoder);
    return pcm;
}

}  // namespace vp::speech::test
