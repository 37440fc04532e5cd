// Where the main window hands a recording to be played: the player window
// opens on a file on the computer (a recording on the recorder has been
// copied to the temporary playback file first).
#pragma once

#include <filesystem>
#include <string>

namespace vp::ui {

class RecordingPlayer {
  public:
    virtual ~RecordingPlayer() = default;
    // Plays `file`; the window shows `displayName`, or the path when it is empty.
    virtual void play(const std::filesystem::path& file, const std::string& displayName) = 0;
};

}  // namespace vp::ui
