/*
 * Turns SIGINT into a cancel flag and draws a one-line copy progress display on standard error.
 * InterruptCancels installs the handler and restores the one before it. CliProgress::cancelled and
 * Interrupted read the same flag.
 */
#include "cli_progress.h"

#include <atomic>
#include <csignal>
#include <ostream>

namespace vp::cli {
namespace {

std::atomic<bool> interrupted{false};
struct sigaction previousAction {};

extern "C" void OnInterrupt(int /*signal*/) {
    interrupted = true;
    // The handler resets itself, so the next SIGINT takes the default action.
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl+C ends the program
}

}  // namespace

InterruptCancels::InterruptCancels() {
    interrupted = false;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Reads and writes interrupted by the first Ctrl+C resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousAction);
}

InterruptCancels::~InterruptCancels() {
    sigaction(SIGINT, &previousAction, nullptr);
}

bool Interrupted() {
    return interrupted;
}

void CliProgress::setFileLine(const std::string& name) {
    endLine();
    name_ = name;
}

void CliProgress::setPosition(int position) {
    if (!live_ || name_.empty()) {
        return;
    }
    // Range 0 shows 0%; range 200 at position 50 shows 25%.
    const int percent = range_ > 0 ? position * 100 / range_ : 0;
    err_ << "\r" << name_ << "  " << percent << "%" << std::flush;
    lineOpen_ = true;
}

bool CliProgress::cancelled() const {
    return interrupted;
}

void CliProgress::endLine() {
    if (lineOpen_) {
        err_ << "\r\x1b[K" << std::flush;
        lineOpen_ = false;
    }
}

}  // namespace vp::cli
