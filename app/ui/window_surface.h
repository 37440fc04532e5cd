// What the main window's logic asks of the window that shows it.
#pragma once

namespace vp::ui {

class WindowSurface {
  public:
    virtual ~WindowSurface() = default;

    // Titles, texts, menus or pane rows may have changed: show them again.
    virtual void changed() = 0;
    // The wait cursor while a pane fills.
    virtual void setBusy(bool busy) = 0;
    virtual void showAboutBox() = 0;
    // Ends the main window, and with it the application.
    virtual void endDialog() = 0;
};

}  // namespace vp::ui
