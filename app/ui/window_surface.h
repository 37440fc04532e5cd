// What the main window's logic asks of the window that shows it.
#pragma once

#include <filesystem>
#include <optional>

namespace vp::ui {

// What the user chose to import: a WAV file and the file mode (1 Speech LP,
// 2 Speech SP, 5 Speech HQ) of the recording to make from it.
struct AudioImportChoice {
    std::filesystem::path wav;
    int fileMode = 2;
};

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
    // Asks for a WAV file and the speech mode to code it in, `suggestedFileMode`
    // preselected; nothing when the user cancels.
    virtual std::optional<AudioImportChoice> chooseAudioToImport(int suggestedFileMode) = 0;
};

}  // namespace vp::ui
