// Importing audio as a recording: a WAV file becomes a "Speech LP", "Speech SP"
// or "Speech HQ" recording file (the 8-byte header and the coded stream),
// ready to be copied into a voice folder. The file is read, mixed down to
// mono, resampled to the mode's rate (libsoxr) and coded (the speech encoder)
// as it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "speech/speech_encoder.h"

namespace vp::transfer {

enum class ImportError {
    kNone,
    kNotSpeechMode,   // the mode is not Speech LP, SP or HQ
    kCannotOpen,      // the WAV file cannot be opened or read
    kNotWav,          // not a RIFF/WAVE file
    kUnsupported,     // a sample encoding other than PCM 8/16/24/32-bit or float 32/64-bit
    kNoAudio,         // no samples at all
    kTooLong,         // more than one recording on the recorder can hold
    kResampler,       // libsoxr refused the conversion
    kCancelled,       // the progress callback asked to stop
    kCannotWrite,     // the recording file cannot be written
};

// The text for `error` in the system language ("Not a WAV file."), for the
// command line and the window.
const char* ImportErrorText(ImportError error);

// The speech mode behind a file mode code: 1 Speech LP, 2 Speech SP,
// 5 Speech HQ; nothing for the music modes and unknown codes.
std::optional<speech::SpeechMode> SpeechModeForFileMode(int fileMode);
// The file mode code of a speech mode (1, 2 or 5).
int FileModeForSpeechMode(speech::SpeechMode mode);

// The longest stream one recording may have: the recorder's directory keeps
// a recording's stored length in 24 bits.
inline constexpr std::size_t kMaxRecordingStream = 0xFFFFFF;

// Called now and then with the share of the input read so far (0..1);
// returning false cancels the import.
using ImportProgress = std::function<bool(double)>;

// The WAV file `wav` as mono 16-bit PCM at `sample_rate`, all in memory (for
// short clips: tests, demo content).
ImportError ReadWavPcm(const std::filesystem::path& wav, int sample_rate,
                       std::vector<std::int16_t>& pcm);

// The coded stream (no header) of the WAV file `wav` in `mode`.
ImportError EncodeWavStream(const std::filesystem::path& wav, speech::SpeechMode mode,
                            std::vector<std::uint8_t>& stream,
                            const ImportProgress& progress = {});

// The whole recording file (header and stream) of `wav` for the file mode
// `fileMode` (1, 2 or 5), in memory.
ImportError EncodeWavRecording(const std::filesystem::path& wav, int fileMode,
                               std::vector<std::uint8_t>& recording,
                               const ImportProgress& progress = {});

// The same, written to `output`. A failed import leaves no file behind (an
// existing file of that name is replaced only on success).
ImportError ImportWavFile(const std::filesystem::path& wav, int fileMode,
                          const std::filesystem::path& output,
                          const ImportProgress& progress = {});

// A name for a new recording in `folder`: "A001.SP", "A002.SP", ... with
// the extension of `fileMode` (LP, SP or HQ), the first that is not taken
// (any letter case). Nothing when all of A001..A999 are taken or the mode
// is not a speech mode.
std::optional<std::filesystem::path> NextRecordingPath(const std::filesystem::path& folder,
                                                       int fileMode);

}  // namespace vp::transfer
