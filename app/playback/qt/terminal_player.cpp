/*
 * Plays one recording without a window. PlayInTerminal builds a PlayerController over a
 * TerminalView, a Qt message queue and either a WAV file sink or the Qt audio sink, then runs a
 * local event loop until the view quits it. TerminalView turns the controller's slider and time
 * updates into progress callbacks. A 50 ms timer polls either the caller's interrupt check or a
 * SIGINT flag and asks the player to exit, once. The result is Completed only when the completed
 * status was shown and no stop was asked for.
 */
#include "playback/qt/terminal_player.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

#include "playback/playback_texts.h"
#include "playback/player_controller.h"
#include "playback/qt/qt_audio_wave_sink.h"
#include "platform/qt_message_queue.h"
#include "playback/wav_file_sink.h"

namespace vp::playback {
namespace {

// Cleared by each InterruptWatch as it is made, so a Ctrl-C from an earlier playback does not stop
// the next one.
volatile std::sig_atomic_t gInterrupted = 0;

// Only sets the flag; the player is stopped later from the event loop's timer, not from inside the
// handler.
extern "C" void NoteInterrupt(int) {
    gInterrupted = 1;
}

// Ctrl-C sets a flag for the event loop to see, for the length of one playback.
class InterruptWatch {
  public:
    InterruptWatch() {
        gInterrupted = 0;
        // The previous handler is kept and put back by the destructor, so Ctrl-C acts as before
        // once the playback is over.
        previous_ = std::signal(SIGINT, NoteInterrupt);
    }
    ~InterruptWatch() { std::signal(SIGINT, previous_); }
    bool interrupted() const { return gInterrupted != 0; }

  private:
    void (*previous_)(int) = nullptr;
};

// What a window would show, turned into progress reports.
class TerminalView : public PlayerView {
  public:
    TerminalView(const TerminalPlayOptions& options, QEventLoop& loop)
        : options_(options), loop_(loop) {}

    void setButtonEnabled(PlayerButton, bool) override {}
    void setPauseLabel(const std::string&) override {}
    void setFileName(const std::string&) override {}
    void setStatusText(const std::string& text) override {
        // Sticky: once the completed text was shown, later status texts do not clear it.
        completed_ = completed_ || text == kStatusCompleted;
    }
    void setPositionSlider(int percent) override {
        percent_ = percent;
        sliderMoved_ = true;
    }
    // A feed moves the slider, then shows the time: one report per block.
    void setTimeText(const std::string& text) override {
        time_ = text;
        // Reports only when a slider move came before this time text and startedPlaying() was
        // called, so a time text set alone gives no report.
        if (sliderMoved_ && playing_) {
            report(percent_);
        }
        sliderMoved_ = false;
    }
    bool positionSliderHasFocus() const override { return false; }
    void focusVolumeSlider() override {}
    void closeWindow() override { loop_.quit(); }
    // Quits the loop either way; the final 100% report is sent only when the recording ran to
    // completion.
    void playbackEnded() override {
        playing_ = false;
        if (completed_) {
            report(100);  // the time box holds the total time now
        }
        loop_.quit();
    }

    void startedPlaying() { playing_ = true; }
    bool completed() const { return completed_; }

  private:
    void report(int percent) {
        if (options_.progress) {
            options_.progress({time_, percent});
        }
    }

    const TerminalPlayOptions& options_;
    QEventLoop& loop_;
    std::string time_ = "00:00:00";
    int percent_ = 0;
    bool sliderMoved_ = false;
    bool playing_ = false;
    bool completed_ = false;
};

}  // namespace

TerminalPlayResult PlayInTerminal(const std::filesystem::path& path, Prompter& prompter,
                                  const TerminalPlayOptions& options) {
    std::unique_ptr<QCoreApplication> ownApplication;
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "voiceparlex-cli";
    static char* argv[] = {name, nullptr};
    // A QCoreApplication the caller already has is used as is, and none is made.
    if (QCoreApplication::instance() == nullptr) {
        ownApplication = std::make_unique<QCoreApplication>(argc, argv);
    }

    QEventLoop loop;
    QObject context;
    QtMessageQueue queue(&context);
    std::unique_ptr<WaveSink> device;
    // The file sink reports each buffer done as soon as it is written, so that playback runs as
    // fast as the player feeds it.
    if (options.wavOutput) {
        device = std::make_unique<WavFileSink>(*options.wavOutput);
    } else {
        device = std::make_unique<QtAudioWaveSink>();
    }
    TerminalView view(options, loop);
    PlayerController player(view, prompter, queue, *device, path);
    // The worker may call this from its own thread; the queued invokeMethod runs serviceWorker()
    // on this thread's event loop.
    player.setWorkerWake([&] {
        QMetaObject::invokeMethod(
            &context, [&player] { player.serviceWorker(); }, Qt::QueuedConnection);
    });

    player.open();
    // A refused file returns before the loop runs.
    if (!player.hasPlayback()) {
        return TerminalPlayResult::NotPlayed;
    }
    // The gain is handed to the wave output at each block, from the first one on.
    player.volumeSliderReleased(100 - std::clamp(options.volumePercent, 0, 100));
    view.startedPlaying();

    // The optional keeps the SIGINT handler in place until this function returns, and only when
    // the caller gave no check of its own.
    std::optional<InterruptWatch> ownWatch;
    std::function<bool()> interrupted = options.interrupted;
    if (!interrupted) {
        ownWatch.emplace();
        interrupted = [&ownWatch] { return ownWatch->interrupted(); };
    }
    // Makes exit() be called once, although the check stays true on later ticks.
    bool stopping = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        if (interrupted() && !stopping) {
            stopping = true;
            player.exit();
        }
    });
    watch.start(50);
    loop.exec();
    watch.stop();
    player.shutdown();
    // A playback that completed but was also interrupted counts as Stopped.
    return view.completed() && !stopping ? TerminalPlayResult::Completed
                                         : TerminalPlayResult::Stopped;
}

}  // namespace vp::playback
