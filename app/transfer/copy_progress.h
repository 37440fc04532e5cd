// What a copy shows while it runs: the file being copied, a bar that moves
// one step per chunk, and a Cancel button. The main window's "Copying File..."
// window implements it, the command-line front end prints progress lines, and
// tests record every call. Download and upload only talk to this interface.
#pragma once

#include <string>

namespace vp::transfer {

class CopyProgress {
  public:
    virtual ~CopyProgress() = default;

    virtual void show() = 0;
    // The bar runs from 0 to `maximum`.
    virtual void setRange(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    // The line that names the file being copied.
    virtual void setFileLine(const std::string& name) = 0;
    // Cancel is disabled while a single file is uploaded.
    virtual void setCancelEnabled(bool enabled) = 0;
    // True once the user pressed Cancel.
    virtual bool cancelled() const = 0;
    // Lets the owner's pending messages run, so that a press on Cancel during a
    // long copy is seen before the next chunk.
    virtual void runPendingMessages() = 0;
};

// Moves the bar to chunk `chunk` the way a copy announces each chunk: pending
// messages run first, then the bar moves.
inline void PublishChunk(CopyProgress& progress, int chunk) {
    progress.runPendingMessages();
    progress.setPosition(chunk);
}

}  // namespace vp::transfer
