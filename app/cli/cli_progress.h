// Copy progress on the terminal: while a file is copied, a line on standard
// error shows its name and how far it got (only when that is a terminal).
// Ctrl+C is the Cancel button: the copy stops before its next chunk and no
// further file is started; a second Ctrl+C ends the program at once.
#pragma once

#include <iosfwd>
#include <string>

#include "copy_progress.h"

namespace vp::cli {

class CliProgress : public transfer::CopyProgress {
  public:
    // `live`: standard error is a terminal, so the line may be redrawn.
    CliProgress(std::ostream& err, bool live) : err_(err), live_(live) {}
    ~CliProgress() override { endLine(); }

    void show() override {}
    void setRange(int maximum) override { range_ = maximum; }
    void setPosition(int position) override;
    void setFileLine(const std::string& name) override;
    void setCancelEnabled(bool /*enabled*/) override {}
    bool cancelled() const override;
    void runPendingMessages() override {}

    // Ends the live line, so that a message can follow on a line of its own.
    void endLine();

  private:
    std::ostream& err_;
    bool live_;
    bool lineOpen_ = false;
    int range_ = 0;
    std::string name_;
};

// Ctrl+C presses Cancel while the returned guard lives.
class InterruptCancels {
  public:
    InterruptCancels();
    ~InterruptCancels();
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;
};

// Whether Ctrl+C was pressed since the guard was made.
bool Interrupted();

}  // namespace vp::cli
