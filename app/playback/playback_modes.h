// The playback parameters of each recording mode (the mode byte of the file
// header) and the arithmetic that turns a byte offset into the playing
// position and the time shown.
#pragma once

#include <cstdint>
#include <string>

namespace vp::playback {

// The bytes before the recording data: the 8-byte recording header.
inline constexpr std::int64_t kDataStart = 8;

enum class DecoderKind { None, SpeechNarrow, SpeechWide, MusicLp, MusicSp };

// (The mode's name and rate for everything else are transfer::FileModeName and
// FileModeBytesPerSecond.)
struct PlaybackMode {
    int mode = 0;  // file mode code 1..5
    DecoderKind decoder = DecoderKind::None;
    short stages = 0;        // pulse stages given to the speech decoder's init
    int initLength = 0;      // the length given to the music decoder's init
    int blockBytes = 0;      // bytes read per feed; 0: never played
    int sampleRate = 0;      // wave output rate; 0: never played
    int bytesPerSecond = 0;  // of the recording
    int granularity = 0;     // positions are multiples of this many bytes
};

// The row of a file mode code, or nothing for codes outside 1..5.
const PlaybackMode* FindPlaybackMode(int mode);

// Whether the player plays this mode: the three speech modes.
bool IsPlayableMode(int mode);

// A byte offset after the header rounded down to the mode's granularity
// ("Music SP" clears the low 5 bits); unknown modes keep the offset.
std::uint32_t AlignedOffset(int mode, std::uint32_t offset);

// Whole seconds of sound before the aligned offset; 0 for unknown modes.
std::uint32_t ElapsedSeconds(int mode, std::uint32_t offset);

// "%02d:%02d:%02d": hours, minutes, seconds.
std::string TimeText(std::uint32_t seconds);

// The offset after the header that position slider value `slider` (0..99)
// points at: the data length times 0.01 times the slider, in single precision,
// rounded toward zero (not yet aligned).
std::uint32_t SliderOffset(std::int64_t fileLength, int slider);

// The percent of the data before file position `position`:
// floor((position - 8) / (length - 8) * 100); -1 when the file has no data.
int PositionPercent(std::int64_t position, std::int64_t fileLength);

}  // namespace vp::playback
