// The player window: a modal dialog that plays one recording file. It starts
// playing as soon as it opens and offers Play, Pause/Resume, Stop, Exit, a
// position slider and a volume slider. Its behaviour is PlayerController's;
// this class lays out the controls and forwards to it.
//
// Closing it by any way (Exit, Escape, the title bar) stops the playback
// first: the window closes once the worker has released its decoder and the
// sound has stopped.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/prompter.h"
#include "playback/player_controller.h"
#include "playback/player_view.h"
#include "platform/qt_message_queue.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vp::playback {

class QtAudioWaveSink;

struct PlayerWindowOptions {
    // Shown instead of the path (a recording played from the recorder).
    std::optional<std::string> displayName;
    // Opens the about box; the window's context menu offers it when set.
    std::function<void(QWidget* parent)> showAbout;
    // The sound output; the system's default output when null.
    WaveSink* device = nullptr;
};

// Opens the player window on `path` and runs it modally; returns when it has closed.
void OpenPlayerWindow(QWidget* parent, const std::filesystem::path& path, Prompter& prompter,
                      PlayerWindowOptions options = {});

class PlayerWindow : public QDialog, private PlayerView {
  public:
    PlayerWindow(const std::filesystem::path& path, Prompter& prompter,
                 PlayerWindowOptions options = {}, QWidget* parent = nullptr);
    ~PlayerWindow() override;

    PlayerController& controller() { return *controller_; }

    // The controls, for tests.
    QPushButton* playButton() const { return play_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* exitButton() const { return exit_; }
    QSlider* positionSlider() const { return position_; }
    QSlider* volumeSlider() const { return volume_; }
    QLineEdit* timeBox() const { return time_; }
    QLineEdit* fileNameBox() const { return fileName_; }
    QLineEdit* statusLine() const { return status_; }

    // Escape and the title bar's close button act as Exit.
    void reject() override;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void buildControls();
    void connectControls();

    // PlayerView
    void setButtonEnabled(PlayerButton button, bool enabled) override;
    void setPauseLabel(const std::string& text) override;
    void setFileName(const std::string& text) override;
    void setTimeText(const std::string& text) override;
    void setStatusText(const std::string& text) override;
    void setPositionSlider(int percent) override;
    bool positionSliderHasFocus() const override;
    void focusVolumeSlider() override;
    void closeWindow() override;

    QLineEdit* fileName_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLineEdit* status_ = nullptr;
    QSlider* position_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* exit_ = nullptr;

    std::function<void(QWidget*)> showAbout_;
    QtMessageQueue queue_;
    std::unique_ptr<QtAudioWaveSink> ownDevice_;
    std::unique_ptr<PlayerController> controller_;
};

}  // namespace vp::playback
