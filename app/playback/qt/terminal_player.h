// Playing a recording from a terminal: the player's behaviour without a
// window, through the system's default sound output (or into a WAV file),
// reporting its progress as the window would show it. Ctrl-C stops the
// playback as Exit would: the sound stops and the worker ends first.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/prompter.h"

namespace vp::playback {

struct TerminalProgress {
    std::string time;  // "00:00:02"
    int percent = 0;   // 0..100
};

struct TerminalPlayOptions {
    int volumePercent = 100;  // 0..100, 100 the loudest
    // Write the sound to this WAV file instead of playing it.
    std::optional<std::filesystem::path> wavOutput;
    // Called at every block and once more at the end of the recording.
    std::function<void(const TerminalProgress&)> progress;
    // Whether the user asked to stop (polled every 50 ms). Without one, the
    // player watches Ctrl-C itself for the length of the playback.
    std::function<bool()> interrupted;
};

enum class TerminalPlayResult {
    Completed,  // played to its end
    Stopped,    // interrupted
    NotPlayed,  // the file was refused (its message went to the prompter)
};

// Needs no QCoreApplication of the caller's: one is made for the call when none exists.
TerminalPlayResult PlayInTerminal(const std::filesystem::path& path, Prompter& prompter,
                                  const TerminalPlayOptions& options);

}  // namespace vp::playback
