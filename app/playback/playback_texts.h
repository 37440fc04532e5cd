// The player's own texts. The status and error texts are the same in both
// languages; the window's labels and the notice about a missing sound device
// come in English and Japanese like the message table.
#pragma once

#include <string>

namespace vp::playback {

inline constexpr const char* kPlayerTitle = "Voice Parlex! Playback";
inline constexpr const char* kInvalidCompressedFile = "Invalid compressed file";
inline constexpr const char* kInvalidFileExtension = "Invalid file extension";
inline constexpr const char* kStatusPlayingVoka = "Playing VOKA7";
inline constexpr const char* kStatusCompleted = "Completed Playback...";
inline constexpr const char* kStatusStopped = "Stopped Playback";

enum class PlayerLabel { Exit, Play, Pause, Resume, Stop, Volume, About, SoundDeviceUnavailable };

// The label in the system language.
std::string PlayerText(PlayerLabel label);

}  // namespace vp::playback
