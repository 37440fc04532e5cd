// The format window ("FORMAT Voice Parlex!"): a progress bar and a Done
// button over the flash writer. Opening it reads the flash list and starts
// the step timer on the window's own queue; the bar follows the steps (0,
// then 1 after the flash-writer program, image i at i + 2, 15 at the flash
// end) and Done comes on only when the flash end was sent. Closing the
// window, in whatever state, stops the step timer: it never outlives the
// window. The Qt dialog shows this; tests drive it on a hand-pumped queue.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "firmware/flash_writer.h"
#include "platform/message_queue.h"
#include "platform/prompter.h"

namespace vp::ui {

class FlashWriterWindow : private firmware::FlashWriterView {
  public:
    // The flash files are looked up in `folder`. `changed` runs whenever what
    // the window shows has changed.
    FlashWriterWindow(MessageQueue& queue, Prompter& prompter, std::filesystem::path folder,
                      std::function<void()> changed = {});

    // Opening the window. False when the list or its files were refused: the
    // user has been told, the window has closed and nothing was written.
    bool open();
    // Done, the close box or Escape (and the writer itself when it refused
    // the list): the window closes and the step timer stops.
    void close() override;

    int progressMaximum() const { return maximum_; }
    int progressPosition() const { return position_; }
    // Every position the bar was set to, in order.
    const std::vector<int>& positionsShown() const { return positions_; }
    bool doneEnabled() const { return doneEnabled_; }
    bool closed() const { return closed_; }
    firmware::FlashWriter::State state() const { return writer_.state(); }

  private:
    void setProgressRange(int maximum) override;
    void setProgressPosition(int position) override;
    void enableDone() override;
    void refresh() override;

    firmware::FlashWriter writer_;
    std::function<void()> changed_;
    int maximum_ = 0;
    int position_ = 0;
    std::vector<int> positions_;
    bool doneEnabled_ = false;
    bool closed_ = false;
};

// Runs the format window modally, until the user closes it.
class FlashWriterWindows {
  public:
    virtual ~FlashWriterWindows() = default;
    virtual void runModal() = 0;
};

// "FORMAT Voice Parlex!", or "フォーマット" in Japanese.
std::string FlashWriterWindowTitle();
// "Done", or "完了".
std::string FlashWriterDoneText();

}  // namespace vp::ui
