// The main window's player: each recording opens the player window, modal
// over the main window, and returns when the player has closed.
#pragma once

#include "platform/prompter.h"
#include "recording_player.h"

class QWidget;

namespace vp::ui {

class PlayerWindowLauncher : public RecordingPlayer {
  public:
    PlayerWindowLauncher(QWidget* parent, Prompter& prompter) : parent_(parent), prompter_(prompter) {}

    void play(const std::filesystem::path& file, const std::string& displayName) override;

  private:
    QWidget* parent_;
    Prompter& prompter_;
};

}  // namespace vp::ui
