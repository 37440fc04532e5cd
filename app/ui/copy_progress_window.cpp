/*
 * Gives the progress window's title and Cancel label in Japanese or English, following the system
 * language.
 */
#include "copy_progress_window.h"

#include "platform/system_language.h"

namespace vp::ui {

std::string CopyProgressTitle() {
    return IsJapanese() ? "コピー中" : "Copying File...";
}

std::string CopyProgressCancelText() {
    return IsJapanese() ? "キャンセル" : "Cancel";
}

}  // namespace vp::ui
