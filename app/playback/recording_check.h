// The checks a recording file passes before the player starts on it: the file
// opens, its 8-byte header is valid, and its mode is one the player plays.
#pragma once

#include <filesystem>
#include <string>

namespace vp::playback {

enum class RecordingCheck {
    Playable,
    CannotOpen,     // "Invalid compressed file"
    InvalidFormat,  // "Invalid file format."
    NotSpeech,      // "Invalid file extension" (the music modes)
};

struct CheckedRecording {
    RecordingCheck result = RecordingCheck::CannotOpen;
    int mode = 0;  // the header's mode when the header is valid
};

// Reads the first 8 bytes of `path` (and nothing more) and checks them.
CheckedRecording CheckRecordingFile(const std::filesystem::path& path);

// The message a failed check shows (in the system language where it has one).
std::string RecordingCheckMessage(RecordingCheck result);

}  // namespace vp::playback
