// The "Copying File..." window: a line naming the file being copied, a
// progress bar and Cancel. It is modeless, and its owner, the main window,
// takes no input while it exists, so only Cancel reaches the program during a
// copy while the window keeps painting. Pressing Cancel sets the window's own
// flag and tells the main window (WM_COPY_CANCELLED); it does not close the
// window. The Qt dialog implements it; tests bring their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "transfer/copy_progress.h"

namespace vp::ui {

// Destroying the window gives the main window its input back.
class CopyProgressWindow : public transfer::CopyProgress {};

class CopyProgressWindows {
  public:
    virtual ~CopyProgressWindows() = default;
    // Creates the window (not shown yet); `cancelPressed` runs when Cancel is pressed.
    virtual std::unique_ptr<CopyProgressWindow> create(std::function<void()> cancelPressed) = 0;
};

// "Copying File..." or "コピー中".
std::string CopyProgressTitle();
// "Cancel" or "キャンセル".
std::string CopyProgressCancelText();

}  // namespace vp::ui
