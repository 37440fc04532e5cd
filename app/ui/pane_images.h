// The nine images both panes share. A row's image number is also its type:
// the commands decide what a row is (folder, "up" item, recording, drive...)
// by it.
#pragma once

namespace vp::ui {

enum PaneImage : int {
    IMG_FOLDER = 0,
    IMG_UP = 1,
    IMG_VOICE = 2,
    IMG_FILE = 3,
    IMG_DRIVE = 4,   // fixed, network or other drive
    IMG_FLOPPY = 5,  // the first drive, when it is removable
    IMG_CDROM = 6,
    IMG_REMOVABLE = 7,  // any further removable drive
    IMG_LOCKED = 8,     // locked recording
};

inline constexpr int kPaneImageCount = 9;

inline bool IsDriveImage(int image) {
    return image == IMG_DRIVE || image == IMG_FLOPPY || image == IMG_CDROM ||
           image == IMG_REMOVABLE;
}

}  // namespace vp::ui
