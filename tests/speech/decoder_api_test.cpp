// The libraries' C entry points: silence, block and frame sizes, streaming in
// pieces, instances, and calls outside the normal order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "speech/qsb.h"
#include "speech/voka_dec.h"
#include "speech_test_support.h"

namespace vp::speech::test {
namespace {

// One speech mode as the tests drive it. Blocks are whole frames: 180 / 12 = 15 LP frames of 160
// samples make 2400; 720 / 24 = 30 SP frames and 720 / 48 = 15 HQ frames of 320 samples make 9600
// and 4800.
struct Mode {
    const char* name;
    bool wide;
    short stages;
    int frame_bytes;
    int block_bytes;    // what the player feeds per call
    int block_samples;  // what that block yields
};

// gtest prints a parameter through PrintTo, so failures show the mode's name rather than the
// struct's bytes.
void PrintTo(const Mode& mode, std::ostream* os) {
    *os << mode.name;
}

const Mode kModes[] = {
    {"SpeechLP", false, 2, 12, 180, 2400},
    {"SpeechSP", true, 2, 24, 720, 9600},
    {"SpeechHQ", true, 6, 48, 720, 4800},
};

std::vector<int16_t> Decode(const Mode& mode, const std::vector<uint8_t>& stream,
                            const Pieces& pieces = {}) {
    // Wide modes go to DecodeVoka and narrow ones to DecodeQsb, with the stage count and any split
    // into pieces.
    return mode.wide ? DecodeVoka(stream, mode.stages, pieces)
                     : DecodeQsb(stream, mode.stages, pieces);
}

class SpeechModeTest : public testing::TestWithParam<Mode> {};

TEST_P(SpeechModeTest, ZeroFramesAfterInitialisationAreSilent) {
    const Mode& mode = GetParam();
    // A block of zero bytes decoded straight after initialisation must give exactly one block's
    // worth of samples, all zero.
    const std::vector<int16_t> pcm = Decode(mode, std::vector<uint8_t>(mode.block_bytes, 0));
    ASSERT_EQ(static_cast<int>(pcm.size()), mode.block_samples);
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](int16_t v) { return v == 0; }));
}

TEST_P(SpeechModeTest, PlayerBlockYieldsWholeFramesAndKeepsNothing) {
    const Mode& mode = GetParam();
    const std::vector<uint8_t> block = RandomBytes(mode.block_bytes, 5);
    std::vector<int16_t> out(10000);
    short count = -1;
    short frame_bits = 0;
    void* handle = nullptr;
    if (mode.wide) {
        handle = SSP_DECINIT(mode.stages, &frame_bits);
        // SSP_DECINIT reports the frame size in bits, eight times the frame bytes: 192 for SP, 384
        // for HQ.
        EXPECT_EQ(frame_bits, 8 * mode.frame_bytes);
        SSP_DECODER(block.data(), mode.block_bytes, out.data(), &count, handle);
    } else {
        QSB_DECINIT(mode.stages);
        QSB_DECODER(block.data(), mode.block_bytes, out.data(), &count);
    }
    EXPECT_EQ(count, mode.block_samples);
    // Nothing was left pending: one more byte completes no frame.
    count = -1;
    if (mode.wide) {
        // If the decoder had kept back any bytes of the block, this one byte could complete a
        // frame and count would not be zero.
        SSP_DECODER(block.data(), 1, out.data(), &count, handle);
        SSP_DECEXIT(handle);
    } else {
        QSB_DECODER(block.data(), 1, out.data(), &count);
        QSB_DECEXIT();
    }
    EXPECT_EQ(count, 0);
}

TEST_P(SpeechModeTest, AnySplitGivesTheSameSamplesAsOneCall) {
    const Mode& mode = GetParam();
    // 40 frames plus 7 bytes, fewer than any frame, so the output is exactly 40 frames: 6400
    // samples narrow, 12800 wide.
    const std::vector<uint8_t> stream = RandomBytes(mode.frame_bytes * 40 + 7, 21);
    const std::vector<int16_t> whole = Decode(mode, stream);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(40 * (mode.wide ? 320 : 160)));
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // Seeds 1..4 cut pieces of at most 3 bytes, 5..8 at most a frame plus 5, and 9..12 at most
        // 400, so frames are split mid-way as well as several to a call.
        const int max_piece = seed <= 4 ? 3 : (seed <= 8 ? mode.frame_bytes + 5 : 400);
        EXPECT_EQ(Decode(mode, stream, RandomPieces(stream.size(), max_piece, seed)), whole)
            << "seed " << seed;
    }
}

TEST_P(SpeechModeTest, CallShorterThanAFrameIsCompletedByTheNext) {
    const Mode& mode = GetParam();
    const std::vector<uint8_t> stream = RandomBytes(mode.frame_bytes, 8);
    const std::vector<int16_t> whole = Decode(mode, stream);
    // The first call gets one byte less than a frame and so decodes nothing; the frame must come
    // out once its last byte arrives.
    const std::vector<int16_t> split = Decode(mode, stream, {mode.frame_bytes - 1});
    EXPECT_EQ(split, whole);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpeechModeTest, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& param) {
                             // Names each instance after its mode, such as
                             // Modes/SpeechModeTest.ZeroFramesAfterInitialisationAreSilent/SpeechLP.
                             return std::string(param.param.name);
                         });

TEST(SpeechDecoderApi, FrameBitsFollowTheStageCount) {
    struct Case {
        short stages, bits;
    };
    // Counts outside 1..10 are brought to the nearest end.
    const Case cases[] = {{2, 192}, {6, 384}, {1, 144}, {10, 576}, {0, 144}, {-3, 144}, {11, 576}};
    for (const Case& c : cases) {
        short bits = 0;
        void* handle = SSP_DECINIT(c.stages, &bits);
        EXPECT_EQ(bits, c.bits) << c.stages;
        SSP_DECEXIT(handle);
    }
    // The frame-bits pointer may be null and a decoder is still returned.
    void* handle = SSP_DECINIT(2, nullptr);
    EXPECT_NE(handle, nullptr);
    SSP_DECEXIT(handle);
}

TEST(SpeechDecoderApi, WideBandInstancesAreIndependent) {
    // Both streams are 720 bytes: 30 SP frames and 15 HQ frames.
    const std::vector<uint8_t> sp = RandomBytes(24 * 30, 31);
    const std::vector<uint8_t> hq = RandomBytes(48 * 15, 32);
    const std::vector<int16_t> sp_alone = DecodeVoka(sp, 2);
    const std::vector<int16_t> hq_alone = DecodeVoka(hq, 6);

    void* a = SSP_DECINIT(2, nullptr);
    void* b = SSP_DECINIT(6, nullptr);
    std::vector<int16_t> sp_mixed;
    std::vector<int16_t> hq_mixed;
    std::vector<int16_t> out(4000);
    // The two handles take turns, 48 bytes a call (two SP frames or one HQ frame), so any state
    // they shared would make the output differ from decoding each stream alone.
    for (int i = 0; i < 15; ++i) {
        short count = 0;
        SSP_DECODER(sp.data() + 48 * i, 48, out.data(), &count, a);
        sp_mixed.insert(sp_mixed.end(), out.begin(), out.begin() + count);
        SSP_DECODER(hq.data() + 48 * i, 48, out.data(), &count, b);
        hq_mixed.insert(hq_mixed.end(), out.begin(), out.begin() + count);
    }
    SSP_DECEXIT(a);
    SSP_DECEXIT(b);
    EXPECT_EQ(sp_mixed, sp_alone);
    EXPECT_EQ(hq_mixed, hq_alone);
}

TEST(SpeechDecoderApi, OnlyTheLowSixteenBitsOfTheLengthCount) {
    const std::vector<uint8_t> stream = RandomBytes(12, 41);
    std::vector<int16_t> out(1000, 0x5A5A);
    short count = -1;
    QSB_DECINIT(2);
    // The length 0x10000 + 12 is cut to its low 16 bits, 12: one 12-byte frame, 160 samples.
    QSB_DECODER(stream.data(), 0x10000 + 12, out.data(), &count);
    EXPECT_EQ(count, 160);
    // 0xFFFF is -1 as a 16-bit length: no bytes.
    QSB_DECODER(stream.data(), 0xFFFF, out.data(), &count);
    EXPECT_EQ(count, 0);
    QSB_DECEXIT();
}

TEST(SpeechDecoderApi, CallsWithoutADecoderOrBuffersProduceNothing) {
    const std::vector<uint8_t> stream = RandomBytes(48, 42);
    std::vector<int16_t> out(1000, 0x5A5A);
    short count = -1;

    // Before any initialisation, and after the exit call.
    QSB_DECEXIT();
    QSB_DECODER(stream.data(), 48, out.data(), &count);
    EXPECT_EQ(count, 0);
    QSB_DECINIT(2);
    QSB_DECEXIT();
    count = -1;
    QSB_DECODER(stream.data(), 48, out.data(), &count);
    EXPECT_EQ(count, 0);

    count = -1;
    // A null handle decodes nothing, and SSP_DECEXIT accepts null.
    SSP_DECODER(stream.data(), 48, out.data(), &count, nullptr);
    EXPECT_EQ(count, 0);
    SSP_DECEXIT(nullptr);

    // A null source counts as no bytes, a null output makes nothing.
    void* handle = SSP_DECINIT(2, nullptr);
    count = -1;
    SSP_DECODER(nullptr, 48, out.data(), &count, handle);
    EXPECT_EQ(count, 0);
    SSP_DECODER(stream.data(), 48, nullptr, &count, handle);
    EXPECT_EQ(count, 0);
    SSP_DECODER(stream.data(), 48, out.data(), nullptr, handle);
    SSP_DECEXIT(handle);
    // 48 bytes are two 24-byte frames, 640 samples, so no call above may touch output past sample
    // 640.
    EXPECT_TRUE(std::all_of(out.begin() + 640, out.end(), [](int16_t v) { return v == 0x5A5A; }));
}

TEST(SpeechDecoderApi, SecondInitialisationStartsAFreshStream) {
    const std::vector<uint8_t> stream = RandomBytes(12 * 10, 43);
    const std::vector<int16_t> fresh = DecodeQsb(stream, 2);

    QSB_DECINIT(2);
    std::vector<int16_t> out(2000);
    short count = 0;
    // 53 bytes: four whole frames, with 5 bytes left pending in the decoder.
    QSB_DECODER(stream.data(), 12 * 4 + 5, out.data(), &count);  // leaves 5 bytes pending
    // Decoding through the helper must match the fresh result despite the five bytes left pending
    // here.
    EXPECT_EQ(DecodeQsb(stream, 2), fresh);
}

// Hashes of the output for fixed pseudo-random streams, recorded from this
// decoder: they change only if the output does, to the last bit.
uint64_t Fnv1a(const std::vector<int16_t>& pcm) {
    // 64-bit FNV-1a: start from the offset basis, then for each sample xor in its 16 bits and
    // multiply by the FNV prime, wrapping modulo 2^64.
    uint64_t hash = 1469598103934665603ull;
    for (int16_t sample : pcm) {
        // Going through uint16_t keeps a negative sample from sign-extending into the upper bits.
        hash ^= static_cast<uint16_t>(sample);
        hash *= 1099511628211ull;
    }
    return hash;
}

TEST(SpeechDecoderApi, OutputMatchesRecordedHashes) {
    struct Case {
        bool wide;
        short stages;
        uint32_t seed;
        uint64_t hash;
    };
    const Case cases[] = {
        {false, 2, 1, 0x33b9720663ddbe50ull},
        {true, 2, 2, 0x99dafb03c6347529ull},
        {true, 6, 3, 0x952660e2b526d669ull},
    };
    for (const Case& c : cases) {
        // Fed in the player's blocks: the count of one call is 16 bits wide.
        const std::vector<uint8_t> stream = RandomBytes(7200, c.seed);
        // 39 blocks of 180 bytes or 9 of 720; one call then yields at most 2400 or 9600 samples,
        // which fit a short count, whereas 7200 bytes in one call would make 96000.
        const Pieces blocks(c.wide ? 9 : 39, c.wide ? 720 : 180);
        const std::vector<int16_t> pcm =
            c.wide ? DecodeVoka(stream, c.stages, blocks) : DecodeQsb(stream, c.stages, blocks);
        EXPECT_EQ(Fnv1a(pcm), c.hash)
            << std::hex << "stages " << c.stages << " seed " << c.seed << ": 0x" << Fnv1a(pcm);
    }
}

}  // namespace
}  // namespace vp::speech::test
