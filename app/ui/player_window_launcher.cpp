#include "player_window_launcher.h"

#include "about_box.h"
#include "playback/qt/player_window.h"

namespace vp::ui {

// Opens the player window modally for one file; the display name is passed only when it is not
// empty, and the About action shows an AboutBox over the player.
void PlayerWindowLauncher::play(const std::filesystem::path& file, const std::string& displayName) {
    playback::PlayerWindowOptions options;
    if (!displayName.empty()) {
        options.displayName = displayName;
    }
    options.showAbout = [](QWidget* owner) {
        AboutBox box(owner);
        box.exec();
    };
    playback::OpenPlayerWindow(parent_, file, prompter_, options);
}

}  // namespace vp::ui
