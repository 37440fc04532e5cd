// Where the main window hands a recording to be played: the player window
// opens on a file on the computer (a recording on the recorder has been
// copied to the temporary playback file first).
#pragma once

#include <filesystem>
#include <string>

#include "platform/prompter.h"

namespace vp::ui {

class RecordingPlayer {
  public:
    virtual ~RecordingPlayer() = default;
    // Plays `file`; the window shows `displayName`, or the path when it is empty.
    virtual void play(const std::filesystem::path& file, const std::string& displayName) = 0;
};

// A player that only says recordings cannot be played: for builds and tests
// without the player window.
class UnavailablePlayer : public RecordingPlayer {
  public:
    explicit UnavailablePlayer(Prompter& prompter) : prompter_(prompter) {}

    void play(const std::filesystem::path&, const std::string&) override {
        prompter_.tell("", kCannotPlayText, PromptIcon::Information);
    }

    static constexpr const char* kCannotPlayText =
        "Recordings cannot be played in this version yet.";

  private:
    Prompter& prompter_;
};

}  // namespace vp::ui
