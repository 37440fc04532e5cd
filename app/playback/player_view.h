// What the player's behaviour needs of its window: the controls it changes
// and the two things it asks. The Qt player window implements it; tests and
// the terminal player have views of their own.
#pragma once

#include <string>

namespace vp::playback {

enum class PlayerButton { Play, Pause, Stop };

class PlayerView {
  public:
    virtual ~PlayerView() = default;

    virtual void setButtonEnabled(PlayerButton button, bool enabled) = 0;
    virtual void setPauseLabel(const std::string& text) = 0;
    virtual void setFileName(const std::string& text) = 0;
    virtual void setTimeText(const std::string& text) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    // 0..99.
    virtual void setPositionSlider(int percent) = 0;
    // True while the user holds the position slider (it has the focus).
    virtual bool positionSliderHasFocus() const = 0;
    virtual void focusVolumeSlider() = 0;
    virtual void closeWindow() = 0;
    // A playback finished and the window is idle again.
    virtual void playbackEnded() {}
};

}  // namespace vp::playback
