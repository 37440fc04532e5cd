// format: the identity test and the flash writer, its steps driven by a
// real-time queue in place of the window's timer.
#include <ostream>

#include "cli_commands.h"
#include "flash_writer.h"
#include "format.h"
#include "real_time_queue.h"

namespace vp::cli {
namespace {

constexpr const char* kProgram = "voiceparlex-cli: ";
// The window retries a refused image every 100 ms for as long as it is open;
// without a window to close, the command gives up after five seconds.
constexpr int kGiveUpAttempts = 50;

// Shows flash progress as one rewritten line on standard error, only when that stream is a
// terminal and a range has been set. The destructor writes its closing sequence under the same
// condition, so nothing extra is printed when no line was drawn.
class TerminalFlashView : public firmware::FlashWriterView {
  public:
    TerminalFlashView(std::ostream& err, bool live) : err_(err), live_(live) {}
    ~TerminalFlashView() override {
        if (live_ && range_ > 0) {
            err_ << "\r\x1b[K" << std::flush;
        }
    }
    void setProgressRange(int maximum) override { range_ = maximum; }
    void setProgressPosition(int position) override {
        if (live_ && range_ > 0) {
            err_ << "\rFormatting  " << position << "/" << range_ << std::flush;
        }
    }
    // There is no Done button and no window to close here: the run ends when the queue loop's
    // condition is met.
    void enableDone() override {}
    void close() override {}

  private:
    std::ostream& err_;
    bool live_;
    int range_ = 0;
};

// Copies of the writer's final state, taken inside the callback because the writer exists only
// there.
struct FlashRun {
    bool started = false;
    firmware::FlashWriter::State state = firmware::FlashWriter::State::Idle;
    bool commitAccepted = false;
    int index = 0;
};

}  // namespace

int RunFormat(CliContext& context) {
    RealTimeQueue queue;
    TerminalFlashView view(context.io.err, context.io.errorIsTerminal);
    FlashRun run;
    const transfer::FormatOutcome outcome =
        transfer::FormatRecorder(context.session, context.prompter, [&] {
            firmware::FlashWriter writer(queue, context.prompter, view, *context.line.flashDir);
            run.started = writer.start();
            // The loop also ends once refused images reach kGiveUpAttempts. The writer may then
            // still be Running, which falls to the default case below.
            queue.runUntil([&] {
                return writer.state() != firmware::FlashWriter::State::Running ||
                       writer.failedAttempts() >= kGiveUpAttempts;
            });
            run.state = writer.state();
            run.commitAccepted = writer.commitAccepted();
            run.index = writer.currentIndex();
        });
    if (outcome != transfer::FormatOutcome::FlashWriterRan || !run.started) {
        return kExitFailed;
    }
    std::ostream& err = context.io.err;
    switch (run.state) {
        case firmware::FlashWriter::State::Done:
            if (run.commitAccepted) {
                context.io.out << "Formatted.\n";
                return kExitDone;
            }
            err << kProgram << "the recorder did not accept the end of flash writing\n";
            break;
        case firmware::FlashWriter::State::Stopped:
            err << kProgram
                << "the recorder did not take the flash-writer program; nothing more was written\n";
            break;
        // Covers a writer still Running after giving up, and any other unfinished state. run.index
        // is the image the writer was on.
        default:
            err << kProgram << "the recorder did not take flash image " << run.index
                << "; the format did not finish\n";
            break;
    }
    return kExitFailed;
}

}  // namespace vp::cli
