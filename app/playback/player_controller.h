// The behaviour of the player window, without the window: it plays one
// recording file, starts at once, and answers Play, Pause/Resume, Stop, Exit
// and the two sliders. The Qt window (PlayerWindow) forwards its controls
// here and shows what the controller sets on its PlayerView.
//
// States: idle (Play enabled), playing and paused (Pause and Stop enabled),
// draining (the end of the recording reached, the queued sound playing out),
// stopping (the worker told to finish). A finished playback returns to idle,
// or closes the window when Exit asked for it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/message_queue.h"
#include "platform/prompter.h"
#include "playback/decode_pipeline.h"
#include "playback/player_view.h"
#include "playback/wave_out.h"
#include "playback/wave_sink.h"

namespace vp::playback {

class PlayerController : private PipelineListener {
  public:
    // `device` is the sound output; `displayName`, when given, is shown instead of the path.
    PlayerController(PlayerView& view, Prompter& prompter, MessageQueue& queue, WaveSink& device,
                     std::filesystem::path path, std::optional<std::string> displayName = {},
                     const DecoderEntryPoints& decoders = LinkedDecoders());
    ~PlayerController() override;  // shutdown()

    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

    // See DecodePipeline::setWorkerWake.
    void setWorkerWake(std::function<void()> wake) { pipeline_.setWorkerWake(std::move(wake)); }

    // The window opens: controls to their first state, then Play.
    void open();

    void play();
    void pauseOrResume();
    void stop();
    // Closes the window, after the playback has finished when there is one.
    void exit();

    // The user let go of the volume slider at `position` (0 = top = loudest).
    void volumeSliderReleased(int position);
    // The user let go of the position slider at `slider` (0..99): seek there.
    void positionSliderReleased(int slider);
    // The position slider was redrawn at `slider`: while the user holds it,
    // show the time under the thumb.
    void positionSliderMoved(int slider);

    // The worker handed something back (see DecodePipeline::serviceWorker).
    void serviceWorker() { pipeline_.serviceWorker(); }
    void settleWorker() { pipeline_.settleWorker(); }
    // Stops the playback and the sound and waits for the worker to end,
    // without closing the window (the window is going away).
    void shutdown();

    bool hasPlayback() const { return pipeline_.fileOpen(); }
    bool exitRequested() const { return exitRequested_; }
    bool tracking() const { return tracking_; }
    const std::string& timeText() const { return timeText_; }
    const DecodePipeline& pipeline() const { return pipeline_; }
    WaveOut& waveOut() { return waveOut_; }

  private:
    void onFeedPosition(std::int64_t position, std::int64_t length) override;
    void onEndOfRecording() override;
    void onPlaybackFinished() override;

    void enableButtons(bool play, bool pause, bool stop);
    void showSeconds(std::uint32_t seconds);
    void resetPosition();

    PlayerView& view_;
    Prompter& prompter_;
    std::filesystem::path path_;
    std::optional<std::string> displayName_;
    WaveOut waveOut_;
    DecodePipeline pipeline_;

    std::string timeText_;
    bool tracking_ = true;
    bool exitRequested_ = false;
};

}  // namespace vp::playback
