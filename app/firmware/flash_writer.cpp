/*
 * Runs the Format sequence as a state machine driven by the step timer. start() checks the list
 * and every image, then arms the timer. Each tick() sends either the flash-writer program or the
 * next list image, and once currentIndex_ passes the last image, finish() sends the flash end
 * request. currentIndex_, failedAttempts_ and state_ carry progress between ticks. close(), also
 * run by the destructor, stops the timer whose callback captures this.
 */
#include "flash_writer.h"

#include <memory>

#include "platform/texts.h"

namespace vp::firmware {
namespace {

constexpr const char* kTooLargeText = "File exceed size limit.";

}  // namespace

FlashWriter::FlashWriter(MessageQueue& queue, Prompter& prompter, FlashWriterView& view,
                         std::filesystem::path folder)
    : queue_(queue), prompter_(prompter), view_(view), folder_(std::move(folder)) {}

FlashWriter::~FlashWriter() {
    close();
}

void FlashWriter::close() {
    // Done and Stopped are kept, so the outcome can still be read after the window closes.
    if (state_ == State::Running) {
        state_ = State::Idle;
    }
    queue_.stopTimer(kFlashStepTimer);
}

// Every file is checked before anything is written: a missing image found
// half way would leave the recorder with part of its flash rewritten, and an
// image too large for the buffer would stall the sequence for good.
bool FlashWriter::checkFiles() {
    std::optional<std::vector<FlashListEntry>> entries = ReadFlashList(folder_ / kFlashListName);
    if (!entries) {
        prompter_.tell("", Text(TEXT_FLASH_FILES_ERROR));
        return false;
    }
    entries_ = std::move(*entries);
    // The flash-writer program is checked first, then each listed image; an empty list still needs
    // the program file.
    std::vector<std::filesystem::path> files{folder_ / kFlashWriterImageName};
    for (const FlashListEntry& entry : entries_) {
        files.push_back(folder_ / entry.fileName);
    }
    // One buffer is reused for every check, and the first failing file ends the check with one
    // message.
    const auto image = std::make_unique<FlashImageBuffer>();
    for (const std::filesystem::path& file : files) {
        switch (ReadFlashImage(file, *image)) {
            case FlashImageRead::Ok:
                break;
            case FlashImageRead::TooLarge:
                prompter_.tell("", kTooLargeText);
                return false;
            case FlashImageRead::CannotOpen:
                prompter_.tell("", Text(TEXT_FLASH_FILES_ERROR));
                return false;
        }
    }
    return true;
}

bool FlashWriter::start() {
    view_.setProgressRange(kFlashProgressEnd);
    if (!checkFiles()) {
        entries_.clear();
        view_.close();
        return false;
    }
    view_.setProgressPosition(0);
    currentIndex_ = kFlashWriterIndex;
    failedAttempts_ = 0;
    state_ = State::Running;
    queue_.startTimer(kFlashStepTimer, kFlashStepPeriodMs, [this] { tick(); });
    return true;
}

void FlashWriter::tick() {
    if (state_ != State::Running) {
        return;
    }
    // This branch does not restart the timer. writeProgramStep sets a 1000 ms settle on success
    // and stops the timer on refusal. When the file is gone, it leaves the period set by start().
    if (currentIndex_ == kFlashWriterIndex) {
        writeProgramStep();
    } else {
        // Restarting at 100 ms on each tick also undoes the settle period; finish() then stops the
        // timer again.
        queue_.startTimer(kFlashStepTimer, kFlashStepPeriodMs, [this] { tick(); });
        if (currentIndex_ >= imageCount()) {
            finish();
        } else {
            writeImageStep();
        }
    }
    view_.refresh();
}

void FlashWriter::writeProgramStep() {
    // Set before the read, so a later tick starts on the list images even when the program file is
    // gone.
    currentIndex_ = 0;
    const auto image = std::make_unique<FlashImageBuffer>();
    const FlashImageRead read = ReadFlashImage(folder_ / kFlashWriterImageName, *image);
    if (read == FlashImageRead::CannotOpen) {
        return;  // gone since the check: the next tick goes on with the listed images
    }
    if (!sendImage(kFlashWriterIndex, read, *image, 0)) {
        ++failedAttempts_;
        queue_.stopTimer(kFlashStepTimer);
        state_ = State::Stopped;
        return;
    }
    queue_.startTimer(kFlashStepTimer, kFlashWriterSettleMs, [this] { tick(); });
    view_.setProgressPosition(1);
}

void FlashWriter::writeImageStep() {
    const FlashListEntry& entry = entries_[static_cast<std::size_t>(currentIndex_)];
    const auto image = std::make_unique<FlashImageBuffer>();
    const FlashImageRead read = ReadFlashImage(folder_ / entry.fileName, *image);
    if (read == FlashImageRead::CannotOpen) {
        ++failedAttempts_;
        return;  // tried again at the next tick
    }
    // Positions run from 2 for image 0 to 13 for image 11; position 1 marks the program and
    // finish() sets 15.
    view_.setProgressPosition(currentIndex_ + 2);
    if (sendImage(currentIndex_, read, *image, entry.targetAddress)) {
        ++currentIndex_;
        failedAttempts_ = 0;
    } else {
        // The index stays, so the same image is sent again on the next tick.
        ++failedAttempts_;
    }
}

void FlashWriter::finish() {
    view_.setProgressPosition(kFlashProgressEnd);
    commitAccepted_ = SendFlashCommit();
    queue_.stopTimer(kFlashStepTimer);
    // Done is reached whether or not the end request was accepted; commitAccepted() tells which.
    state_ = State::Done;
    view_.enableDone();
}

bool FlashWriter::sendImage(int index, FlashImageRead read, const FlashImageBuffer& image,
                            std::uint32_t targetAddress) {
    if (read == FlashImageRead::TooLarge) {
        // Grown since the check. Said once, not at every retry.
        if (toldTooLarge_.insert(index).second) {
            prompter_.tell("", kTooLargeText);
        }
        return false;
    }
    return SendFlashImage(index, image, targetAddress);
}

}  // namespace vp::firmware
