/*
 * Holds one table row per recording mode code 1..5, in code order, and derives positions and times
 * from it. Every other function looks its row up through FindPlaybackMode. An unknown code
 * therefore keeps the offset untouched, gives zero seconds and is not playable. Offsets here count
 * from the end of the 8-byte header. SliderOffset produces one, AlignedOffset snaps it to the
 * mode's granularity, and ElapsedSeconds divides the snapped value by the mode's bytes per second.
 */
#include "playback/playback_modes.h"

#include <array>
#include <cstdio>

namespace vp::playback {
namespace {

// Every speech block is 15 frames, 300 ms of sound.
constexpr std::array<PlaybackMode, 5> kModes{{
    {1, DecoderKind::SpeechNarrow, 2, 0, 180, 8'000, 600, 12},   // Speech LP
    {2, DecoderKind::SpeechWide, 2, 0, 360, 16'000, 1'200, 24},  // Speech SP
    {3, DecoderKind::MusicLp, 0, 256, 0, 0, 1'750, 28},          // Music LP
    {4, DecoderKind::MusicSp, 0, 256, 0, 0, 4'000, 32},          // Music SP
    {5, DecoderKind::SpeechWide, 6, 0, 720, 16'000, 2'400, 48},  // Speech HQ
}};

}  // namespace

const PlaybackMode* FindPlaybackMode(int mode) {
    if (mode < 1 || mode > static_cast<int>(kModes.size())) {
        return nullptr;
    }
    // The table is in code order, so code 3 is kModes[2]; zero, negative codes and codes of 6 or
    // more return null.
    return &kModes[static_cast<std::size_t>(mode - 1)];
}

bool IsPlayableMode(int mode) {
    const PlaybackMode* row = FindPlaybackMode(mode);
    // Only the speech rows have a nonzero block size, so codes 1, 2 and 5 pass and the music codes
    // 3 and 4 do not.
    return row != nullptr && row->blockBytes > 0;
}

std::uint32_t AlignedOffset(int mode, std::uint32_t offset) {
    const PlaybackMode* row = FindPlaybackMode(mode);
    if (row == nullptr) {
        return offset;
    }
    // Clearing the low 5 bits rounds down to a multiple of 32, the same result the division below
    // gives with this row's granularity of 32.
    if (mode == 4) {
        return offset & ~std::uint32_t{0x1F};
    }
    const auto granularity = static_cast<std::uint32_t>(row->granularity);
    // Integer division truncates: code 1 (granularity 12) turns offset 1000 into 83 * 12 = 996.
    return offset / granularity * granularity;
}

std::uint32_t ElapsedSeconds(int mode, std::uint32_t offset) {
    const PlaybackMode* row = FindPlaybackMode(mode);
    if (row == nullptr) {
        return 0;
    }
    // Continuing that example, 996 / 600 gives 1 second; code 3 turns 5000 into 4984 (granularity
    // 28) and then 4984 / 1750 = 2 seconds.
    return AlignedOffset(mode, offset) / static_cast<std::uint32_t>(row->bytesPerSecond);
}

std::string TimeText(std::uint32_t seconds) {
    char text[32];
    // 3725 seconds prints as 01:02:05; hours above 99 widen the first field, and 32 bytes hold the
    // text for any 32-bit count.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds % 3600 / 60,
                  seconds % 60);
    return text;
}

std::uint32_t SliderOffset(std::int64_t fileLength, int slider) {
    const std::int64_t dataLength = fileLength - kDataStart;
    if (dataLength <= 0 || slider <= 0) {
        return 0;
    }
    // A 1008-byte file has 1000 data bytes, so slider 50 points near offset 500; the float product
    // need not land on an exact integer, and the cast truncates it.
    const float offset = static_cast<float>(dataLength) * 0.01f * static_cast<float>(slider);
    // Recordings are far below 4 GiB; a larger file still gives an offset in range.
    if (offset >= 4'294'967'040.0f) {
        // Converting a float at or above 2^32 to a 32-bit unsigned value is undefined, so the
        // product is capped before the cast.
        return 4'294'967'040u;
    }
    return static_cast<std::uint32_t>(offset);
}

int PositionPercent(std::int64_t position, std::int64_t fileLength) {
    const std::int64_t dataLength = fileLength - kDataStart;
    if (dataLength <= 0) {
        return -1;
    }
    const std::int64_t before = position - kDataStart;
    if (before < 0) {
        return 0;
    }
    // Position 508 in a 1008-byte file gives 500 * 100 / 1000 = 50; a position at the end of the
    // data gives 100, which callers must keep off a 0..99 slider.
    return static_cast<int>(before * 100 / dataLength);
}

}  // namespace vp::playback
