// The player on a hand-pumped clock: what it shows, what it queues on the
// sound device, and how each playback ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/system_language.h"
#include "platform/texts.h"
#include "playback/playback_texts.h"
#include "playback_rig.h"

namespace vp::playback::testing {
namespace {

using ::testing::ElementsAre;

// The idle state between playbacks: only Play can be pressed.
void ExpectIdleButtons(const FakeView& view) {
    EXPECT_TRUE(view.enabled(PlayerButton::Play));
    EXPECT_FALSE(view.enabled(PlayerButton::Pause));
    EXPECT_FALSE(view.enabled(PlayerButton::Stop));
}

// A mode 5 file with no data still opens the device at 16,000 Hz and starts a playback, which ends
// through the drain watch.
TEST(PlayerTest, HeaderOnlyFileCompletesAtTheFirstFeedAndEndsAfterTheDrainWatch) {
    PlayerRig rig;
    rig.openPlayer(rig.makeRecording("empty.HQ", RecordingBytes(5, {})));
    EXPECT_TRUE(rig.player->hasPlayback());
    EXPECT_EQ(rig.sink.openedRates, std::vector<int>{16'000});

    rig.run(50);  // the first feed finds no bytes
    EXPECT_EQ(rig.view.status, kStatusCompleted);
    EXPECT_FALSE(rig.player->pipeline().playing());

    // Ticks at 100 (count remembered) and 150..400 (six repeats): the sixth ends it.
    rig.run(349);
    // At 399 ms the sixth repeat has not come yet; the next millisecond brings the tick at 400.
    EXPECT_TRUE(rig.player->hasPlayback());
    rig.run(1);
    EXPECT_FALSE(rig.player->hasPlayback());

    // Nothing was written, the device was closed last, no prompt appeared and no timer or message
    // is left on the queue.
    EXPECT_TRUE(rig.sink.written.empty());
    EXPECT_EQ(rig.sink.calls.back(), "close");
    EXPECT_TRUE(rig.prompter.shown().empty());
    ExpectIdleButtons(rig.view);
    EXPECT_EQ(rig.view.timeText, "00:00:00");
    EXPECT_TRUE(rig.queue.idle());
}

// 7,200 data bytes of mode 5 are ten blocks of 720, each 300 ms of sound.
TEST(PlayerTest, SpeechHqOf7200BytesPlaysAsTenBlocksWithTheTimesOfTheirOffsets) {
    PlayerRig rig;
    const auto data = CodedBytes(7'200);
    // The title argument, not the path, goes into the file name box.
    rig.openPlayer(rig.makeRecording("ten.HQ", RecordingBytes(5, data)), "[RUD]/Folder A/a001.HQ");
    EXPECT_EQ(rig.view.fileName, "[RUD]/Folder A/a001.HQ");
    EXPECT_EQ(rig.view.status, kStatusPlayingVoka);
    EXPECT_FALSE(rig.view.enabled(PlayerButton::Play));
    EXPECT_TRUE(rig.view.enabled(PlayerButton::Pause));
    EXPECT_TRUE(rig.view.enabled(PlayerButton::Stop));

    // Drops what opening showed, so only the feeds' updates are counted.
    rig.view.timeTexts.clear();
    rig.view.sliderMoves.clear();
    // Feeding runs ahead of the sound until eight blocks are in flight.
    while (rig.view.status != kStatusCompleted) {
        rig.run(1);
        // The last feed must come before five seconds on the clock, or the loop fails instead of
        // running on.
        ASSERT_LT(rig.queue.nowMs(), 5'000);
    }
    // Block k is read at offset 720 (k - 1); the time is that offset's whole seconds.
    EXPECT_THAT(rig.view.sliderMoves, ElementsAre(0, 10, 20, 30, 40, 50, 60, 70, 80, 90));
    // Block 5 is read at 2,880, which is 1 s at 2,400 bytes a second; block 8, at 5,040, is 2 s.
    EXPECT_THAT(rig.view.timeTexts,
                ElementsAre("00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:01", "00:00:01",
                            "00:00:01", "00:00:02", "00:00:02", "00:00:02"));
    ASSERT_TRUE(rig.runUntilFinished());

    ASSERT_EQ(rig.sink.written.size(), 10u);
    std::vector<int> buffers;
    for (const auto& block : rig.sink.written) {
        EXPECT_EQ(block.samples.size(), 4'800u);  // 15 frames of 320 samples
        buffers.push_back(block.bufferIndex);
    }
    // The ninth block goes into the first buffer again, which the device has returned by then.
    EXPECT_THAT(buffers, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 0, 1));
    // No buffer was written again while the device still held it.
    EXPECT_EQ(rig.sink.overwrittenWhileQueued, 0);
    EXPECT_EQ(rig.sink.droppedAtReset, 0u);  // everything played before the device closed
    // The played samples equal a decode of the data in 720-byte blocks at full gain.
    EXPECT_EQ(rig.sink.allSamples(), ReferenceSamples(5, data, 720));

    // The time box keeps the total time; the slider is back at the start.
    EXPECT_EQ(rig.view.timeText, "00:00:03");
    EXPECT_EQ(rig.view.slider, 0);
    EXPECT_EQ(rig.player->pipeline().position(), 8);
    ExpectIdleButtons(rig.view);
    // The end was signalled once, and the window stays open.
    EXPECT_EQ(rig.view.ended, 1);
    EXPECT_EQ(rig.view.closed, 0);
}

// Play after the end opens the device again and plays from the first data byte, and the second
// pass gives the same samples as the first.
TEST(PlayerTest, PlayAgainAfterTheEndPlaysTheRecordingFromTheStart) {
    PlayerRig rig;
    const auto data = CodedBytes(1'200, 3);
    rig.openPlayer(rig.makeRecording("a.SP", RecordingBytes(2, data)));
    ASSERT_TRUE(rig.runUntilFinished());
    rig.player->play();
    ASSERT_TRUE(rig.runUntilFinished());
    const auto once = ReferenceSamples(2, data, 360);
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(rig.sink.allSamples(), twice);
    EXPECT_EQ(rig.sink.openedRates, (std::vector<int>{16'000, 16'000}));
}

// One playable mode with its frame size, its block size and the slider percent to release at.
struct SeekCase {
    int mode;
    int granularity;
    int blockBytes;
    int slider;
};

class PlayerSeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(PlayerSeekTest, ReleasingThePositionSliderSeeksToTheModesGranularity) {
    const SeekCase c = GetParam();
    PlayerRig rig;
    // 12,345 data bytes are not a multiple of any of the block sizes, so the last block is short.
    const auto data = CodedBytes(12'345, static_cast<unsigned>(c.mode));
    rig.openPlayer(rig.makeRecording("seek.rec", RecordingBytes(c.mode, data)));
    rig.run(120);  // two blocks fed

    // The user takes the slider: the next feed stops moving it, and its
    // redraws show the time under the thumb without seeking.
    rig.view.sliderHeld = true;
    // The next feed sees the held slider and stops tracking.
    rig.run(50);
    EXPECT_FALSE(rig.player->tracking());
    const auto movesBefore = rig.view.sliderMoves.size();
    const std::int64_t positionBefore = rig.player->pipeline().position();
    // Moving the held slider only redraws the time under the thumb.
    rig.player->positionSliderMoved(c.slider);
    // The offset as the slider arithmetic makes it in single precision: for mode 1 at 37, 123.45 *
    // 37 truncates to 4,567, which aligns down to 380 * 12 = 4,560 and shows 7 s.
    const std::uint32_t x =
        static_cast<std::uint32_t>(12'345.0f * 0.01f * static_cast<float>(c.slider));
    const std::uint32_t aligned =
        x / static_cast<std::uint32_t>(c.granularity) * static_cast<std::uint32_t>(c.granularity);
    const std::string timeAtThumb = TimeText(ElapsedSeconds(c.mode, x));
    EXPECT_EQ(rig.view.timeText, timeAtThumb);
    rig.run(100);
    // While the slider was held no feed moved it, and the sound went on from where it was.
    EXPECT_EQ(rig.view.sliderMoves.size(), movesBefore);
    EXPECT_GT(rig.player->pipeline().position(), positionBefore);  // the sound went on

    // Blocks written before the release; they split the sound into before and after the seek.
    const std::size_t blocksBefore = rig.sink.written.size();
    // Releasing seeks, resumes tracking and hands the focus to the volume slider.
    rig.player->positionSliderReleased(c.slider);
    EXPECT_TRUE(rig.player->tracking());
    EXPECT_FALSE(rig.view.sliderHeld);  // the focus went to the volume slider
    // The new position is the header plus the aligned offset, a whole number of frames into the
    // data.
    EXPECT_EQ(rig.player->pipeline().position(), 8 + aligned);
    EXPECT_EQ((rig.player->pipeline().position() - 8) % c.granularity, 0);
    EXPECT_EQ(rig.view.timeText, timeAtThumb);

    // The next block is read at the new position and plays on from there.
    ASSERT_TRUE(rig.runUntilFinished());
    // The length of a decode from the aligned offset in the mode's block size.
    const auto fromSeek =
        ReferenceSamples(c.mode, data, static_cast<std::size_t>(c.blockBytes), aligned);
    const auto all = rig.sink.allSamples();
    std::size_t before = 0;
    for (std::size_t i = 0; i < blocksBefore; ++i) {
        before += rig.sink.written[i].samples.size();
    }
    ASSERT_GE(all.size(), before);
    // The decoder carries its state across the seek, so the sound after it is
    // compared by its length: every whole frame from the aligned offset on.
    EXPECT_EQ(all.size() - before, fromSeek.size());
}

// The three playable modes, with the granularity and block size of the mode table.
INSTANTIATE_TEST_SUITE_P(SpeechModes, PlayerSeekTest,
                         ::testing::Values(SeekCase{1, 12, 180, 37}, SeekCase{2, 24, 360, 50},
                                           SeekCase{5, 48, 720, 63}));

TEST(PlayerTest, StartingAfterASeekWhileIdleShowsTheTimeOfTheFilePosition) {
    PlayerRig rig;
    // 10,000 data bytes: slider 10 points at offset 1,000, which aligns to 996.
    rig.openPlayer(rig.makeRecording("lp.LP", RecordingBytes(1, CodedBytes(10'000))));
    // Stopping and letting the worker end leaves the player idle, so the release below seeks with
    // no playback running.
    rig.player->stop();
    ASSERT_TRUE(rig.runUntilFinished());
    rig.player->positionSliderReleased(10);
    EXPECT_EQ(rig.player->pipeline().position(), 8 + 996);
    rig.view.sliderMoves.clear();
    rig.view.timeTexts.clear();
    rig.player->play();
    rig.run(50);
    EXPECT_THAT(rig.view.sliderMoves, ElementsAre(9));  // 996 of 10,000 bytes
    // 996 bytes at 600 bytes a second is one whole second.
    EXPECT_THAT(rig.view.timeTexts, ElementsAre("00:00:01"));
}

// 3,600 bytes of mode 2 are ten blocks of 360.
TEST(PlayerTest, PauseHoldsTheSoundAndResumeGoesOn) {
    PlayerRig rig;
    rig.openPlayer(rig.makeRecording("p.SP", RecordingBytes(2, CodedBytes(3'600))));
    rig.run(200);
    // Pause relabels the button, pauses the device and stops the feed timer.
    rig.player->pauseOrResume();
    EXPECT_EQ(rig.view.pauseLabel, "Resume");
    EXPECT_TRUE(rig.sink.isPaused());
    EXPECT_FALSE(rig.queue.timerActive(DecodePipeline::kFeedTimerId));
    const auto fed = rig.sink.written.size();
    rig.run(2'000);
    // Two seconds of clock while paused feed nothing, and the playback stays held.
    EXPECT_EQ(rig.sink.written.size(), fed);
    EXPECT_TRUE(rig.player->hasPlayback());

    rig.player->pauseOrResume();
    EXPECT_EQ(rig.view.pauseLabel, "Pause");
    EXPECT_FALSE(rig.sink.isPaused());
    ASSERT_TRUE(rig.runUntilFinished());
    // Resuming feeds the rest, so all ten blocks get written.
    EXPECT_EQ(rig.sink.written.size(), 10u);
}

TEST(PlayerTest, PauseThenStopRestartsTheDeviceAndFinishesNormally) {
    PlayerRig rig;
    rig.openPlayer(rig.makeRecording("ps.HQ", RecordingBytes(5, CodedBytes(7'200))));
    rig.run(200);
    rig.player->pauseOrResume();
    rig.sink.calls.clear();

    // The view returns to idle at once, before the worker has ended.
    rig.player->stop();
    EXPECT_EQ(rig.view.status, kStatusStopped);
    ExpectIdleButtons(rig.view);
    EXPECT_EQ(rig.view.timeText, "00:00:00");
    EXPECT_EQ(rig.view.slider, 0);
    EXPECT_EQ(rig.view.pauseLabel, "Pause");
    ASSERT_TRUE(rig.runUntilFinished(1'000));
    // The paused device is restarted before it is reset and closed.
    EXPECT_THAT(rig.sink.calls, ElementsAre("restart", "reset", "close"));
    EXPECT_FALSE(rig.player->pipeline().paused());
    EXPECT_TRUE(rig.queue.idle());
    EXPECT_EQ(rig.view.closed, 0);
}

// 360 bytes of mode 1 are two blocks of 180, 600 ms of sound.
TEST(PlayerTest, StopWhileDrainingEndsTheSoundAtOnce) {
    PlayerRig rig;
    rig.openPlayer(rig.makeRecording("d.LP", RecordingBytes(1, CodedBytes(360))));
    rig.run(200);
    // By 200 ms both blocks are fed and the status is Completed, but the device still holds sound.
    ASSERT_EQ(rig.view.status, kStatusCompleted);
    ASSERT_TRUE(rig.player->hasPlayback());
    rig.player->stop();
    EXPECT_EQ(rig.view.status, kStatusStopped);
    // Stop resets the device, dropping what was still queued, and the playback ends within 10 ms.
    ASSERT_TRUE(rig.runUntilFinished(10));
    EXPECT_GT(rig.sink.droppedAtReset, 0u);
}

// Play while the stopped worker has not ended starts nothing new: only the buttons change, and the
// device is opened once in all.
TEST(PlayerTest, PlayWhileAPlaybackStillHoldsTheFileChangesOnlyTheButtons) {
    PlayerRig rig;
    rig.openPlayer(rig.makeRecording("b.SP", RecordingBytes(2, CodedBytes(3'600))));
    rig.run(100);
    rig.player->stop();  // the worker has not ended yet
    ASSERT_TRUE(rig.player->hasPlayback());
    rig.player->play();
    EXPECT_FALSE(rig.view.enabled(PlayerButton::Play));
    EXPECT_TRUE(rig.view.enabled(PlayerButton::Stop));
    ASSERT_TRUE(rig.runUntilFinished());
    ExpectIdleButtons(rig.view);
    EXPECT_EQ(rig.sink.openedRates.size(), 1u);
}

// 1,440 bytes of mode 5 are two blocks of 720.
TEST(PlayerTest, VolumeTakesEffectFromTheNextBlock) {
    PlayerRig rig;
    const auto data = CodedBytes(1'440, 11);
    rig.openPlayer(rig.makeRecording("v.HQ", RecordingBytes(5, data)));
    rig.run(60);
    // By 60 ms only the first block is written, so the new volume meets the second.
    ASSERT_EQ(rig.sink.written.size(), 1u);
    rig.player->volumeSliderReleased(50);  // halfway down: gain 0.5
    ASSERT_TRUE(rig.runUntilFinished());
    ASSERT_EQ(rig.sink.written.size(), 2u);
    const auto full = ReferenceSamples(5, data, 720);
    const auto half = ReferenceSamples(5, data, 720, 0, 0.5f);
    // The gain is applied after decoding: the first block matches the full-gain reference and the
    // second the half-gain one from sample 4,800 on, both from one continuous decode.
    EXPECT_TRUE(
        std::equal(full.begin(), full.begin() + 4'800, rig.sink.written[0].samples.begin()));
    EXPECT_TRUE(std::equal(half.begin() + 4'800, half.end(), rig.sink.written[1].samples.begin()));
}

// Decoder entry points that note which thread calls them, around the real ones.
struct DecoderLog {
    // Guards the events and flags, which both the window thread and the worker write.
    std::mutex mutex;
    std::vector<std::string> events;
    std::thread::id windowThread;
    // Set when an entry point meant for the window thread runs on another thread.
    bool otherThreadInitialised = false;
    // Set when an entry point meant for the worker runs on the window thread.
    bool windowThreadDecoded = false;

    // `onWorker` says which thread the event belongs on; a mismatch raises the matching flag, and
    // the event is noted either way.
    void note(const std::string& what, bool onWorker) {
        std::lock_guard lock(mutex);
        const bool onWindow = std::this_thread::get_id() == windowThread;
        if (!onWorker && !onWindow) {
            otherThreadInitialised = true;
        }
        if (onWorker && onWindow) {
            windowThreadDecoded = true;
        }
        events.push_back(what);
    }
    // A copy taken under the lock, so it can be read while the worker may still write.
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }
};

// One log for the whole program; the captureless entry points below reach it through this
// function.
DecoderLog& Log() {
    static DecoderLog log;
    return log;
}

// Built once: the linked entry points with the mode 1 init, decode and exit wrapped; init belongs
// on the window thread, decode and exit on the worker.
const DecoderEntryPoints& LoggingDecoders() {
    static const DecoderEntryPoints table = [] {
        DecoderEntryPoints logging = LinkedDecoders();
        logging.qsbInit = [](short stages) {
            Log().note("init", false);
            QSB_DECINIT(stages);
        };
        logging.qsbDecode = [](const unsigned char* src, int length, short* dst, short* count) {
            Log().note("decode", true);
            return QSB_DECODER(src, length, dst, count);
        };
        logging.qsbExit = [] {
            Log().note("exit", true);
            QSB_DECEXIT();
        };
        return logging;
    }();
    return table;
}

TEST(PlayerTest, ExitDuringPlaybackClosesOnlyAfterTheWorkerReleasedTheDecoder) {
    Log().windowThread = std::this_thread::get_id();
    PlayerRig rig(LoggingDecoders());
    // The window's close goes into the same event list, so its order against the decoder's exit
    // can be checked.
    rig.view.onClose = [&] { Log().note("close", false); };
    rig.openPlayer(rig.makeRecording("x.LP", RecordingBytes(1, CodedBytes(1'800))));
    rig.run(200);

    // Exit during playback only asks; the window closes once the worker has ended.
    rig.player->exit();
    EXPECT_EQ(rig.view.closed, 0);  // not before the worker has ended
    EXPECT_TRUE(rig.player->exitRequested());
    ASSERT_TRUE(rig.runUntilFinished(1'000));
    EXPECT_EQ(rig.view.closed, 1);

    const auto events = Log().snapshot();
    // The decoder was started before the first decode and released just before the window closed.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front(), "init");
    EXPECT_EQ(events[1], "decode");
    EXPECT_THAT(std::vector<std::string>(events.end() - 2, events.end()),
                ElementsAre("exit", "close"));
    EXPECT_FALSE(Log().otherThreadInitialised);
    EXPECT_FALSE(Log().windowThreadDecoded);

    // The released decoder produces nothing until it is started again.
    short samples[320];
    // Starts at -1, so a decode that writes zero is seen.
    short count = -1;
    const auto frame = CodedBytes(12);
    QSB_DECODER(frame.data(), 12, samples, &count);
    EXPECT_EQ(count, 0);
}

// A "Speech SP" decoder that decodes only once the test opens its gate.
struct DecodeGate {
    std::mutex mutex;
    std::condition_variable opened;
    // Set by the test to release every waiting decode.
    bool open = false;
    // How many decode calls have entered the gate.
    int decoding = 0;
};

DecodeGate& Gate() {
    static DecodeGate gate;
    return gate;
}

// Wraps only the SSP decode: each call counts itself, wakes the test and then waits, with the
// mutex released, until the gate is open.
const DecoderEntryPoints& GatedDecoders() {
    static const DecoderEntryPoints table = [] {
        DecoderEntryPoints gated = LinkedDecoders();
        gated.sspDecode = [](const unsigned char* src, int length, short* dst, short* count,
                             void* handle) {
            std::unique_lock lock(Gate().mutex);
            ++Gate().decoding;
            Gate().opened.notify_all();
            Gate().opened.wait(lock, [] { return Gate().open; });
            return SSP_DECODER(src, length, dst, count, handle);
        };
        return gated;
    }();
    return table;
}

TEST(PlayerTest, NoBlockIsFedWhileTheWorkerDecodesAndStopThenEndsItAtOnce) {
    PlayerRig rig(GatedDecoders());
    rig.openPlayer(rig.makeRecording("slow.SP", RecordingBytes(2, CodedBytes(3'600))));
    rig.queue.advance(50);  // the first feed: the worker now waits at the gate
    {
        std::unique_lock lock(Gate().mutex);
        // Waits until the worker is inside the first decode.
        Gate().opened.wait(lock, [] { return Gate().decoding == 1; });
    }
    rig.queue.advance(200);  // four ticks while it decodes: nothing more is read
    // Only the first 360-byte block has been read, and one block is in flight.
    EXPECT_EQ(rig.player->pipeline().position(), 8 + 360);
    EXPECT_EQ(rig.player->waveOut().blocksInFlight(), 1);

    // Stop arrives while the worker is still inside the decode.
    rig.player->stop();  // told while decoding
    {
        std::lock_guard lock(Gate().mutex);
        // Once open stays true, the pending decode finishes and no later call would wait.
        Gate().open = true;
    }
    Gate().opened.notify_all();
    // No feed tick is needed: the worker ends as soon as its block is taken.
    for (int i = 0; i < 100 && rig.player->hasPlayback(); ++i) {
        // Only settling, with no clock step.
        rig.settle();
    }
    EXPECT_FALSE(rig.player->hasPlayback());
    // The block decoded before the stop still reaches the device, and no other block was decoded.
    EXPECT_EQ(rig.sink.written.size(), 1u);
    EXPECT_EQ(Gate().decoding, 1);
}

// A missing file gives no playback, so exit closes the window at once.
TEST(PlayerTest, ExitWithoutPlaybackClosesAtOnce) {
    PlayerRig rig;
    rig.openPlayer(rig.folder.path() / "missing.LP");
    rig.player->exit();
    EXPECT_EQ(rig.view.closed, 1);
}

// Destroying the player mid-playback closes the sound device without closing the window.
TEST(PlayerTest, DestroyingThePlayerDuringPlaybackStopsTheWorkerAndTheSound) {
    PlayerRig rig;
    rig.openPlayer(rig.makeRecording("gone.HQ", RecordingBytes(5, CodedBytes(7'200))));
    rig.run(170);
    rig.player.reset();
    EXPECT_FALSE(rig.sink.isOpen());
    EXPECT_EQ(rig.view.closed, 0);
    rig.queue.runPending();  // done notices posted before the end do nothing now
    EXPECT_TRUE(rig.queue.idle());
}

struct InvalidCase {
    const char* name;
    std::vector<std::uint8_t> bytes;  // empty: no file at all
    const char* message;
};

class PlayerInvalidFileTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(PlayerInvalidFileTest, ShowsItsMessageAndPlaysNothing) {
    const InvalidCase& c = GetParam();
    PlayerRig rig;
    const auto path =
        c.bytes.empty() ? rig.folder.path() / "missing.SP" : rig.makeRecording("bad.SP", c.bytes);
    rig.openPlayer(path);
    // Exactly one prompt, with the case's text.
    EXPECT_THAT(rig.prompter.texts(), ElementsAre(c.message));
    EXPECT_EQ(rig.prompter.shown().front().caption, "");  // the program's name
    EXPECT_FALSE(rig.player->hasPlayback());
    EXPECT_TRUE(rig.sink.calls.empty());
    // The buttons stay as the window opened them.
    EXPECT_FALSE(rig.view.enabled(PlayerButton::Play));
    EXPECT_FALSE(rig.view.enabled(PlayerButton::Stop));
    EXPECT_TRUE(rig.view.enabled(PlayerButton::Pause));

    // Pause and Stop find no playback and do nothing.
    rig.player->pauseOrResume();
    rig.player->stop();
    rig.run(500);
    EXPECT_TRUE(rig.sink.calls.empty());
    EXPECT_TRUE(rig.queue.idle());
    // The later calls and clock time add no second prompt.
    EXPECT_EQ(rig.prompter.shown().size(), 1u);
}

// Six signature bytes, the mode byte, the byte after it, then 100 filler bytes: 108 bytes in all.
std::vector<std::uint8_t> Header(std::string signature, int mode, int zero) {
    std::vector<std::uint8_t> bytes(signature.begin(), signature.end());
    bytes.push_back(static_cast<std::uint8_t>(mode));
    bytes.push_back(static_cast<std::uint8_t>(zero));
    bytes.resize(bytes.size() + 100, 0x55);
    return bytes;
}

// A wrong signature, a nonzero byte 7, modes 0 and 6, a file shorter than the header and the music
// modes 3 and 4; each test is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Files, PlayerInvalidFileTest,
    ::testing::Values(InvalidCase{"Missing", {}, "Invalid compressed file"},
                      InvalidCase{"Signature", Header("KXQDAQ", 2, 0), "Invalid file format."},
                      InvalidCase{"ByteSevenNotZero", Header("KXQDAR", 5, 1),
                                  "Invalid file format."},
                      InvalidCase{"ModeZero", Header("KXQDAR", 0, 0), "Invalid file format."},
                      InvalidCase{"ModeSix", Header("KXQDAR", 6, 0), "Invalid file format."},
                      InvalidCase{"ShortHeader", {'K', 'X', 'Q', 'D', 'A'}, "Invalid file format."},
                      InvalidCase{"MusicLp", Header("KXQDAR", 3, 0), "Invalid file extension"},
                      InvalidCase{"MusicSp", Header("KXQDAR", 4, 0), "Invalid file extension"}),
    [](const auto& test) { return std::string(test.param.name); });

// The language is set back before the checks, because the texts were taken when the player opened.
TEST(PlayerTest, InvalidFormatMessageIsInTheSystemLanguage) {
    SetSystemLanguage(kLanguageJapanese);
    PlayerRig rig;
    rig.openPlayer(rig.makeRecording("bad.SP", Header("RIFF..", 2, 0)));
    SetSystemLanguage(kLanguageEnglish);
    EXPECT_THAT(rig.prompter.texts(), ElementsAre("VPのファイルとして読み込めません。"));
    EXPECT_EQ(rig.view.pauseLabel, "一時停止");
}

// An unopenable device gets one prompt, and the feeds go on by the clock alone.
TEST(PlayerTest, AnUnopenableSoundDeviceIsToldOnceAndThePlaybackRunsSilentlyInRealTime) {
    PlayerRig rig;
    rig.sink.refuseOpens = 4;  // this playback and the next, with their retries
    rig.openPlayer(rig.makeRecording("quiet.HQ", RecordingBytes(5, CodedBytes(7'200))));
    EXPECT_THAT(rig.prompter.texts(), ElementsAre(PlayerText(PlayerLabel::SoundDeviceUnavailable)));
    // Nothing is queued on the device.
    EXPECT_FALSE(rig.player->waveOut().blocksInFlight() > 0);
    ASSERT_TRUE(rig.runUntilFinished());
    // Ten blocks of 300 ms each, as if they had been heard.
    EXPECT_GE(rig.queue.nowMs(), 3'000);
    EXPECT_EQ(rig.view.timeText, "00:00:03");
    EXPECT_TRUE(rig.sink.written.empty());

    // The second playback fails to open as well, but prompts no more.
    rig.player->play();
    ASSERT_TRUE(rig.runUntilFinished());
    EXPECT_EQ(rig.prompter.shown().size(), 1u);
    // Each playback tried the open twice, and no other device call was made.
    EXPECT_EQ(rig.sink.calls.size(), 4u);  // four refused opens
}

// The retry covers one refused open: 720 bytes of mode 2 play as two blocks.
TEST(PlayerTest, ASoundDeviceThatOpensAtTheRetryPlaysWithoutAWord) {
    PlayerRig rig;
    rig.sink.refuseOpens = 1;
    rig.openPlayer(rig.makeRecording("retry.SP", RecordingBytes(2, CodedBytes(720))));
    ASSERT_TRUE(rig.runUntilFinished());
    EXPECT_TRUE(rig.prompter.shown().empty());
    EXPECT_EQ(rig.sink.written.size(), 2u);
}

// Writes the device refuses still let the feeding reach its end within five seconds of clock.
TEST(PlayerTest, RefusedBlocksDoNotHoldThePlaybackUp) {
    PlayerRig rig;
    rig.sink.refuseWrites = true;
    rig.openPlayer(rig.makeRecording("refused.HQ", RecordingBytes(5, CodedBytes(7'200))));
    ASSERT_TRUE(rig.runUntilFinished(5'000));
    EXPECT_EQ(rig.view.status, kStatusCompleted);
}

TEST(PlayerTest, ASlowDeviceStillPlaysEveryBlockBeforeItCloses) {
    PlayerRig rig;
    rig.sink.setExtraMsPerBuffer(37);  // returns each 300 ms block 37 ms late
    const auto data = CodedBytes(7'200, 5);
    rig.openPlayer(rig.makeRecording("slow.HQ", RecordingBytes(5, data)));
    ASSERT_TRUE(rig.runUntilFinished());
    // Even with late returns nothing is left queued when the device is reset.
    EXPECT_EQ(rig.sink.droppedAtReset, 0u);
    EXPECT_EQ(rig.sink.allSamples(), ReferenceSamples(5, data, 720));
}

TEST(PlayerTest, AFileCutShortWhilePlayingEndsThePlayback) {
    PlayerRig rig;
    const auto path = rig.makeRecording("cut.HQ", RecordingBytes(5, CodedBytes(7'200)));
    rig.openPlayer(path);
    rig.run(120);
    // 5,000 bytes are six blocks of 720 (4,320) and 680 more, of which 14 frames of 48 bytes (672)
    // decode.
    std::filesystem::resize_file(path, 8 + 5'000);
    ASSERT_TRUE(rig.runUntilFinished(5'000));
    EXPECT_EQ(rig.view.status, kStatusCompleted);
    // Six blocks and the 14 whole frames of the last 680 bytes.
    EXPECT_EQ(rig.sink.allSamples().size(), 6u * 4'800 + 14 * 320);
}

}  // namespace
}  // namespace vp::playback::testing
