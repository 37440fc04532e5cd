// Hostile input: any byte sequence, in any pieces, with any stage count, must
// decode without touching memory outside the buffers. The sanitizer build
// (asan preset) turns any stray access into a failure; the output buffers
// here are exactly as large as the interface promises to need.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "speech/qsb.h"
#include "speech/voka_dec.h"
#include "speech_test_support.h"

namespace vp::speech::test {
namespace {

// Frame size in bits by build and stage count (stage counts outside 1..10 are
// brought into that range by the decoders).
int FrameBitsFor(bool wide, int stages) {
    stages = std::clamp(stages, 1, 10);
    return wide ? 40 + 48 * stages + 56 : 24 + 24 * stages + 24;
}

// Feeds `stream` in random pieces, each into an output buffer sized exactly
// for the frames that piece can complete; checks each reported count.
void FeedHostile(bool wide, short stages, const std::vector<uint8_t>& stream, uint32_t seed) {
    const int frame_bits = FrameBitsFor(wide, stages);
    const int frame_samples = wide ? 320 : 160;
    void* handle = wide ? SSP_DECINIT(stages, nullptr) : nullptr;
    if (!wide) {
        QSB_DECINIT(stages);
    }
    std::size_t at = 0;
    int64_t bits_held = 0;  // bits received but not yet decoded
    for (int piece : RandomPieces(stream.size(), 200, seed)) {
        const auto count = static_cast<int>(std::min<std::size_t>(piece, stream.size() - at));
        const int64_t available = bits_held + 8 * int64_t{count};
        const auto frames = static_cast<int>(available / frame_bits);
        std::vector<short> out(static_cast<std::size_t>(frames) * frame_samples);
        short samples = -1;
        if (wide) {
            SSP_DECODER(stream.data() + at, count, out.data(), &samples, handle);
        } else {
            QSB_DECODER(stream.data() + at, count, out.data(), &samples);
        }
        ASSERT_EQ(samples, frames * frame_samples)
            << (wide ? "wide" : "narrow") << " stages " << stages << " at byte " << at;
        bits_held = available - int64_t{frames} * frame_bits;
        at += static_cast<std::size_t>(count);
    }
    if (wide) {
        SSP_DECEXIT(handle);
    } else {
        QSB_DECEXIT();
    }
}

TEST(HostileStreams, RandomBytesWithEveryStageCount) {
    for (short stages = 0; stages <= 11; ++stages) {
        const std::vector<uint8_t> stream = RandomBytes(3000, 100 + stages);
        FeedHostile(false, stages, stream, stages);
        FeedHostile(true, stages, stream, stages + 50);
    }
}

TEST(HostileStreams, ConstantAndPatternedBytes) {
    for (uint8_t fill : {0x00, 0xFF, 0xAA, 0x55, 0x80, 0x7F}) {
        const std::vector<uint8_t> stream(2000, fill);
        for (short stages : {1, 2, 6, 10}) {
            FeedHostile(false, stages, stream, fill);
            FeedHostile(true, stages, stream, fill + 1u);
        }
    }
}

// Frames whose lags push the wide-band decoder to both ends of its reach:
// every subframe at the smallest relative index (lags 15, 4, -7, -18) or the
// largest (292 and up), with full gains and random pulses.
TEST(HostileStreams, WideBandFramesAtTheEndsOfTheLagRange) {
    std::mt19937 random(9);
    std::vector<uint8_t> stream;
    for (int frame = 0; frame < 60; ++frame) {
        BitWriter writer;
        const bool down = frame % 2 == 0;
        for (int j = 0; j < 16; ++j) {
            const int width = j == 0 ? 5 : (j < 3 ? 4 : (j < 6 ? 3 : (j < 14 ? 2 : 1)));
            writer.Write(random(), width);
        }
        for (int s = 0; s < 4; ++s) {
            if (s == 0) {
                writer.Write(down ? 0 : 511, 9);
            } else {
                writer.Write(down ? 0 : 63, 6);
            }
            writer.Write(63, 6);  // the largest pitch gain
            for (int j = 0; j < 6; ++j) {
                writer.Write(random(), 5);
                writer.Write(random(), 4);
                writer.Write(random(), j > 0 ? 3 : (s == 0 ? 5 : 4));
            }
        }
        ASSERT_EQ(writer.bit_count(), 384);
        stream.insert(stream.end(), writer.bytes().begin(), writer.bytes().end());
    }
    FeedHostile(true, 6, stream, 3);
}

}  // namespace
}  // namespace vp::speech::test
