// The flash writer: the sequence that carries out "Format". It sends the
// flash-writer program "FlashWriter.bin" (flash index 128), then each image
// of the list file as flash image 0, 1, ..., then the flash end request. One
// step runs per tick of the step timer on the owner's message queue, so the
// window (or the command-line front end) stays in charge between steps.
//
// The window shows a progress bar 0..15 and a Done button that is enabled only
// when the sequence has ended. This class holds the sequence; FlashWriterView
// is what it needs of the window.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

#include "flash_image.h"
#include "flash_list.h"
#include "platform/message_queue.h"
#include "platform/prompter.h"

namespace vp::firmware {

inline constexpr const char* kFlashWriterImageName = "FlashWriter.bin";
inline constexpr int kFlashWriterIndex = 128;
inline constexpr int kFlashStepTimer = 32;
inline constexpr int kFlashStepPeriodMs = 100;
inline constexpr int kFlashWriterSettleMs =
    1000;  // the recorder starts the program before the first image
inline constexpr int kFlashProgressEnd = 15;

class FlashWriterView {
  public:
    virtual ~FlashWriterView() = default;
    virtual void setProgressRange(int maximum) = 0;  // 0..maximum
    virtual void setProgressPosition(int position) = 0;
    virtual void enableDone() = 0;
    // The window closes itself: the list was refused before anything was written.
    virtual void close() = 0;
    // Repaint after a step.
    virtual void refresh() {}
};

class FlashWriter {
  public:
    enum class State {
        Idle,     // not started, or closed
        Running,  // the step timer runs
        Done,     // the flash end request was sent; Done is enabled
        Stopped,  // the flash-writer program was refused; the sequence went no further
    };

    // Files are looked up in `folder` (the list file names images relative to it).
    FlashWriter(MessageQueue& queue, Prompter& prompter, FlashWriterView& view,
                std::filesystem::path folder);
    ~FlashWriter();
    FlashWriter(const FlashWriter&) = delete;
    FlashWriter& operator=(const FlashWriter&) = delete;

    // Opening the window: reads and checks the list and every file it names,
    // then starts the step timer. False when the list is refused: the user is
    // told once, the view is closed, and nothing is written.
    bool start();

    // The window closes: the step timer stops, whatever state the sequence is in.
    void close();

    State state() const { return state_; }
    // 128 before the flash-writer program, then the index of the next list image.
    int currentIndex() const { return currentIndex_; }
    int imageCount() const { return static_cast<int>(entries_.size()); }
    // Failed attempts in a row at the current step (a failed image is retried every tick).
    int failedAttempts() const { return failedAttempts_; }
    // Whether the recorder accepted the flash end request.
    bool commitAccepted() const { return commitAccepted_; }

  private:
    bool checkFiles();
    void tick();
    void writeProgramStep();
    void writeImageStep();
    void finish();
    // Sends an image that was read; false when it is too large or the recorder refused it.
    bool sendImage(int index, FlashImageRead read, const FlashImageBuffer& image,
                   std::uint32_t targetAddress);

    MessageQueue& queue_;
    Prompter& prompter_;
    FlashWriterView& view_;
    std::filesystem::path folder_;
    std::vector<FlashListEntry> entries_;
    State state_ = State::Idle;
    int currentIndex_ = kFlashWriterIndex;
    int failedAttempts_ = 0;
    bool commitAccepted_ = false;
    std::set<int> toldTooLarge_;
};

}  // namespace vp::firmware
