/*
 * Drives the player window through PlayerView while a DecodePipeline plays the file and reports
 * back through the three PipelineListener callbacks. User actions arrive as the public methods.
 * The pipeline's position reports move the slider and the time box. Its finish report returns the
 * buttons to idle and closes the window when Exit asked for it. tracking_ decides whether position
 * reports may move the slider: it drops while the user holds the slider and comes back on release
 * or Play.
 */
#include "playback/player_controller.h"

#include "playback/playback_modes.h"
#include "playback/playback_texts.h"
#include "playback/recording_check.h"

namespace vp::playback {

// pipeline_ is given waveOut_, and waveOut_ is declared first, so it is built before the pipeline
// takes the reference.
PlayerController::PlayerController(PlayerView& view, Prompter& prompter, MessageQueue& queue,
                                   WaveSink& device, std::filesystem::path path,
                                   std::optional<std::string> displayName,
                                   const DecoderEntryPoints& decoders)
    : view_(view),
      prompter_(prompter),
      path_(std::move(path)),
      displayName_(std::move(displayName)),
      waveOut_(device, queue, prompter),
      pipeline_(queue, waveOut_, *this, decoders) {}

PlayerController::~PlayerController() {
    shutdown();
}

void PlayerController::open() {
    // Only Pause is enabled until play() has checked whether the file can be played.
    enableButtons(false, true, false);
    view_.setPauseLabel(PlayerText(PlayerLabel::Pause));
    view_.setFileName(displayName_ ? *displayName_ : path_.string());
    pipeline_.setVolumeGain(1.0f);
    exitRequested_ = false;
    // The position is reset before play() so that a new window plays from the first byte of the
    // data.
    resetPosition();
    showSeconds(0);
    play();
}

void PlayerController::play() {
    tracking_ = true;
    // The file is checked again on every Play; a failure only shows the message and leaves the
    // buttons as they were.
    const CheckedRecording checked = CheckRecordingFile(path_);
    if (checked.result != RecordingCheck::Playable) {
        prompter_.tell("", RecordingCheckMessage(checked.result));
        return;
    }
    enableButtons(false, true, true);
    if (pipeline_.fileOpen()) {
        return;  // a playback (still winding down) holds the file
    }
    // Starting from pipeline_.position() plays from a seek made while idle, or from the start
    // after resetPosition.
    if (!pipeline_.start(path_, checked.mode, pipeline_.position())) {
        prompter_.tell("", kInvalidCompressedFile);
        enableButtons(true, false, false);  // nothing plays: Play may try again
        return;
    }
    // Only codes 2 and 5 set a status text when playing starts.
    if (checked.mode == 2 || checked.mode == 5) {
        view_.setStatusText(kStatusPlayingVoka);
    }
}

void PlayerController::pauseOrResume() {
    if (!pipeline_.fileOpen()) {
        return;  // nothing to pause
    }
    if (pipeline_.paused()) {
        pipeline_.resume();
        view_.setPauseLabel(PlayerText(PlayerLabel::Pause));
    } else {
        pipeline_.pause();
        view_.setPauseLabel(PlayerText(PlayerLabel::Resume));
    }
    // Either way Play stays off and Stop on, since a paused playback still holds the file.
    view_.setButtonEnabled(PlayerButton::Play, false);
    view_.setButtonEnabled(PlayerButton::Stop, true);
}

void PlayerController::stop() {
    // Labels and buttons change only when the pipeline reports there was something to stop; the
    // position and time go back to the start in every case.
    if (pipeline_.stop()) {
        view_.setStatusText(kStatusStopped);
        view_.setPauseLabel(PlayerText(PlayerLabel::Pause));
        enableButtons(true, false, false);
    }
    view_.focusVolumeSlider();
    resetPosition();
    showSeconds(0);
}

void PlayerController::exit() {
    // With a playback the window does not close here: onPlaybackFinished sees exitRequested_ and
    // closes it once the playback has ended.
    if (pipeline_.fileOpen()) {
        stop();
        exitRequested_ = true;
    } else {
        view_.closeWindow();
    }
}

void PlayerController::volumeSliderReleased(int position) {
    // The slider runs from 0 at the top to 100 at the bottom, so 0 gives gain 1.0, 30 gives 0.7
    // and 100 gives silence.
    pipeline_.setVolumeGain(static_cast<float>(100 - position) * 0.01f);
}

void PlayerController::positionSliderReleased(int slider) {
    // The time shown is that of the aligned offset the seek used, not of the raw slider value.
    const std::uint32_t aligned = pipeline_.seekToSlider(slider);
    showSeconds(ElapsedSeconds(pipeline_.mode(), aligned));
    tracking_ = true;
    view_.focusVolumeSlider();
}

void PlayerController::positionSliderMoved(int slider) {
    // tracking_ is false only after a position report found the user holding the slider, and only
    // then does the thumb's time replace the playing time.
    if (!tracking_) {
        showSeconds(ElapsedSeconds(pipeline_.mode(), SliderOffset(pipeline_.fileLength(), slider)));
    }
}

void PlayerController::shutdown() {
    exitRequested_ = false;  // the window is going away on its own
    pipeline_.shutdown();
}

void PlayerController::onFeedPosition(std::int64_t position, std::int64_t length) {
    if (view_.positionSliderHasFocus()) {
        tracking_ = false;  // the user is moving it
    }
    const int percent = PositionPercent(position, length);
    // A file without data gives -1 and the last byte gives 100; neither is drawn on the 0..99
    // slider.
    if (tracking_ && percent >= 0 && percent <= 99) {
        view_.setPositionSlider(percent);
        showSeconds(
            ElapsedSeconds(pipeline_.mode(), static_cast<std::uint32_t>(position - kDataStart)));
    }
}

void PlayerController::onEndOfRecording() {
    view_.setStatusText(kStatusCompleted);
}

// The time box keeps the time where the playback ended while the slider and
// the position return to the start.
void PlayerController::onPlaybackFinished() {
    enableButtons(true, false, false);
    view_.setPauseLabel(PlayerText(PlayerLabel::Pause));
    // The ended position is read before setPosition moves it back to the start.
    const auto offset = static_cast<std::uint32_t>(pipeline_.position() - kDataStart);
    showSeconds(ElapsedSeconds(pipeline_.mode(), offset));
    view_.focusVolumeSlider();
    view_.setPositionSlider(0);
    pipeline_.setPosition(kDataStart);
    view_.playbackEnded();
    if (exitRequested_) {
        view_.closeWindow();
    }
}

void PlayerController::enableButtons(bool play, bool pause, bool stop) {
    view_.setButtonEnabled(PlayerButton::Play, play);
    view_.setButtonEnabled(PlayerButton::Pause, pause);
    view_.setButtonEnabled(PlayerButton::Stop, stop);
}

void PlayerController::showSeconds(std::uint32_t seconds) {
    timeText_ = TimeText(seconds);
    view_.setTimeText(timeText_);
}

void PlayerController::resetPosition() {
    view_.setPositionSlider(0);
    pipeline_.setPosition(kDataStart);
}

}  // namespace vp::playback
