// The mode table and the position and time arithmetic.
#include <gtest/gtest.h>

#include "playback/playback_modes.h"

namespace vp::playback {
namespace {

// Each mode's expected block size, sample rate, byte rate and frame size; modes 3 and 4 have no
// block size or rate and are not playable.
TEST(PlaybackModesTest, TableRows) {
    struct Row {
        int mode, blockBytes, rate, bytesPerSecond, granularity;
        bool playable;
    };
    const Row rows[] = {
        {1, 180, 8'000, 600, 12, true},    {2, 360, 16'000, 1'200, 24, true},
        {3, 0, 0, 1'750, 28, false},       {4, 0, 0, 4'000, 32, false},
        {5, 720, 16'000, 2'400, 48, true},
    };
    for (const Row& row : rows) {
        const PlaybackMode* mode = FindPlaybackMode(row.mode);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->blockBytes, row.blockBytes);
        EXPECT_EQ(mode->sampleRate, row.rate);
        EXPECT_EQ(mode->bytesPerSecond, row.bytesPerSecond);
        EXPECT_EQ(mode->granularity, row.granularity);
        EXPECT_EQ(IsPlayableMode(row.mode), row.playable);
        // A speech block is 15 frames, 300 ms of sound.
        if (row.playable) {
            // For mode 5: 720 / 48 = 15 frames, and 720 * 1000 / 2400 = 300 ms.
            EXPECT_EQ(mode->blockBytes / mode->granularity, 15);
            EXPECT_EQ(mode->blockBytes * 1000 / mode->bytesPerSecond, 300);
        }
    }
    // Mode numbers outside 1..5, negative ones included, have no table row.
    for (const int mode : {0, 6, 7, 255, -1}) {
        EXPECT_EQ(FindPlaybackMode(mode), nullptr);
        EXPECT_FALSE(IsPlayableMode(mode));
    }
}

// AlignedOffset rounds down to a multiple of the granularity and ElapsedSeconds divides by the
// byte rate: mode 1 at 1,000 gives 83 * 12 = 996 and 1,000 / 600 = 1.
TEST(PlaybackModesTest, AlignmentAndSeconds) {
    struct Case {
        int mode;
        std::uint32_t offset, aligned, seconds;
    };
    // The top 32-bit offset in mode 4 aligns to 0xFFFFFFE0 without wrapping; the unknown modes 0
    // and 7 leave the offset as it is and give zero seconds.
    const Case cases[] = {
        {1, 1'000, 996, 1},   {1, 11, 0, 0},        {2, 1'199, 1'176, 0},
        {2, 1'200, 1'200, 1}, {5, 6'480, 6'480, 2}, {5, 7'199, 7'152, 2},
        {3, 1'777, 1'764, 1}, {4, 4'031, 4'000, 1}, {4, 0xFFFFFFFF, 0xFFFFFFE0, 1'073'741},
        {0, 1'234, 1'234, 0}, {7, 99, 99, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlignedOffset(c.mode, c.offset), c.aligned) << c.mode << " " << c.offset;
        EXPECT_EQ(ElapsedSeconds(c.mode, c.offset), c.seconds) << c.mode << " " << c.offset;
    }
}

TEST(PlaybackModesTest, TimeText) {
    EXPECT_EQ(TimeText(0), "00:00:00");
    EXPECT_EQ(TimeText(2), "00:00:02");
    EXPECT_EQ(TimeText(3'599), "00:59:59");
    EXPECT_EQ(TimeText(3'600 * 27 + 61), "27:01:01");
    // Hours do not wrap at 24 and may take more than two digits: 1,073,741 s is 298 h (1,072,800
    // s), 15 min and 41 s.
    EXPECT_EQ(TimeText(1'073'741), "298:15:41");
}

TEST(PlaybackModesTest, SliderOffsetUsesSinglePrecision) {
    // The 8 header bytes come off the file size before the percentage: 10,000 * 0.01 * 10 = 1,000.
    EXPECT_EQ(SliderOffset(8 + 10'000, 10), 1'000u);
    EXPECT_EQ(SliderOffset(8 + 7'200, 50), 3'600u);
    EXPECT_EQ(SliderOffset(8 + 7'200, 99), 7'128u);
    EXPECT_EQ(SliderOffset(8 + 7'200, 0), 0u);
    // A file of only the header, or one smaller than it, gives offset 0 rather than wrapping.
    EXPECT_EQ(SliderOffset(8, 50), 0u);
    EXPECT_EQ(SliderOffset(0, 50), 0u);
    // 100,000,007 is not a float: it becomes 100,000,008 before the product.
    EXPECT_EQ(SliderOffset(8 + 100'000'007, 1), static_cast<std::uint32_t>(100'000'008.0f * 0.01f));
}

TEST(PlaybackModesTest, PositionPercent) {
    EXPECT_EQ(PositionPercent(8, 8 + 7'200), 0);
    EXPECT_EQ(PositionPercent(8 + 6'480, 8 + 7'200), 90);
    // The share of data bytes behind the position is truncated: 7,199 of 7,200 gives 99, not 100.
    EXPECT_EQ(PositionPercent(8 + 7'199, 8 + 7'200), 99);
    EXPECT_EQ(PositionPercent(8 + 7'200, 8 + 7'200), 100);
    EXPECT_EQ(PositionPercent(8, 8), -1);  // no data: no percent at all
}

}  // namespace
}  // namespace vp::playback
