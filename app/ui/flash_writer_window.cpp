/*
 * Turns the flash writer's view callbacks into plain state that the dialog or a test can read. The
 * writer gets this object as its view. Each progress or Done call stores a value, and refresh runs
 * the changed callback so the display can redraw. open clears the closed flag before starting the
 * writer; close stops the writer first, then marks the window closed and refreshes.
 */
#include "flash_writer_window.h"

#include "platform/system_language.h"

namespace vp::ui {

FlashWriterWindow::FlashWriterWindow(MessageQueue& queue, Prompter& prompter,
                                     std::filesystem::path folder, std::function<void()> changed)
    : writer_(queue, prompter, *this, std::move(folder)), changed_(std::move(changed)) {}

bool FlashWriterWindow::open() {
    closed_ = false;
    return writer_.start();
}

void FlashWriterWindow::close() {
    writer_.close();
    closed_ = true;
    refresh();
}

void FlashWriterWindow::setProgressRange(int maximum) {
    maximum_ = maximum;
}

void FlashWriterWindow::setProgressPosition(int position) {
    position_ = position;
    positions_.push_back(position);
}

void FlashWriterWindow::enableDone() {
    doneEnabled_ = true;
}

void FlashWriterWindow::refresh() {
    // An empty changed callback, which is the default, turns refresh into a no-op.
    if (changed_) {
        changed_();
    }
}

std::string FlashWriterWindowTitle() {
    return IsJapanese() ? "フォーマット" : "FORMAT Voice Parlex!";
}

std::string FlashWriterDoneText() {
    return IsJapanese() ? "完了" : "Done";
}

}  // namespace vp::ui
