// The wave output: gain and clamp, the ring of eight buffers, the count of
// blocks in flight and its done notices, the fallback when no device opens.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/manual_message_queue.h"
#include "platform/prompter.h"
#include "playback/playback_texts.h"
#include "playback/recording_wave_sink.h"
#include "playback/wave_out.h"

namespace vp::playback {
namespace {

// A device whose buffers are done only when the test says so, even after a
// reset or close (as the old wave devices reported them).
class HandDevice : public WaveSink {
  public:
    // open keeps the notice, and each write stores its buffer index with the notice current at
    // that moment. Buffers queued before a later open therefore still report through their own
    // session's notice.
    bool open(int, DoneNotice onDone) override {
        notice = std::move(onDone);
        return true;
    }
    bool write(int bufferIndex, std::span<const std::int16_t>) override {
        queued.push_back({bufferIndex, notice});
        return true;
    }
    void pause() override {}
    void restart() override {}
    void reset() override {}
    bool close() override { return true; }

    // Reports the oldest queued buffer as done, through the notice it was queued with; the queue
    // must not be empty.
    void finishOne() {
        queued.front().second(queued.front().first);
        queued.erase(queued.begin());
    }

    DoneNotice notice;
    std::vector<std::pair<int, DoneNotice>> queued;  // with the notice of their open
};

// WaveOut over the recording sink and a manual queue. writeOne passes the length in bytes (2 per
// sample), expects 0 back and returns the samples the sink received.
struct WaveOutRig {
    ManualMessageQueue queue;
    ScriptedPrompter prompter;
    RecordingWaveSink sink{queue};
    WaveOut out{sink, queue, prompter};

    std::vector<std::int16_t> writeOne(std::vector<std::int16_t> samples) {
        EXPECT_EQ(out.write(samples.data(), samples.size() * 2), 0);
        return sink.written.back().samples;
    }
};

// The clamp is ±32750, not the int16 range: 32767, -32768 and -32751 are pulled in, while 32750
// and ordinary samples pass unchanged.
TEST(WaveOutTest, FullScaleSamplesAtUnityGainAreClampedTo32750) {
    WaveOutRig rig;
    ASSERT_TRUE(rig.out.open(16'000));
    std::vector<std::int16_t> block(2'400, 100);
    block[7] = 32767;
    block[8] = -32768;
    block[9] = 32750;
    block[10] = -32751;
    const auto queued = rig.writeOne(block);
    ASSERT_EQ(queued.size(), 2'400u);
    EXPECT_EQ(queued[7], 32750);
    EXPECT_EQ(queued[8], -32750);
    EXPECT_EQ(queued[9], 32750);
    EXPECT_EQ(queued[10], -32750);
    EXPECT_EQ(queued[0], 100);
}

// Scaling truncates toward zero: 0.5 × 3 = 1.5 gives 1 and 0.5 × -3 gives -1, not -2. 2 × 20000 =
// 40000 is clamped only after scaling, 0.01 × 99 = 0.99 gives 0, and a NaN gain gives 0.
TEST(WaveOutTest, GainTruncatesTowardZeroAndClampsAfterScaling) {
    struct Case {
        float gain;
        std::int16_t in;
        std::int16_t out;
    };
    const Case cases[] = {
        {0.5f, 3, 1},      {0.5f, -3, -1},       {0.5f, 32767, 16383},
        {0.0f, -32768, 0}, {2.0f, 20000, 32750}, {2.0f, -20000, -32750},
        {0.01f, 99, 0},    {1.0f, -1, -1},       {std::numeric_limits<float>::quiet_NaN(), 1234, 0},
    };
    for (const Case& c : cases) {
        WaveOutRig rig;
        rig.out.open(8'000);
        rig.out.setVolumeGain(c.gain);
        EXPECT_EQ(rig.writeOne({c.in}).at(0), c.out) << "gain " << c.gain << " sample " << c.in;
    }
}

// Blocks fill eight buffers in turn, so block 8 lands in buffer 0 again and the ring position
// moves on to 1.
TEST(WaveOutTest, TheNinthBlockIsWrittenIntoTheFirstBufferAgain) {
    WaveOutRig rig;
    rig.out.open(8'000);
    std::vector<int> buffers;
    for (int block = 0; block < 9; ++block) {
        rig.writeOne(std::vector<std::int16_t>(2'400, static_cast<std::int16_t>(block)));
        buffers.push_back(rig.sink.written.back().bufferIndex);
    }
    EXPECT_EQ(buffers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(rig.out.ringPosition(), 1);
}

// open is followed by pause and then restart on the sink, so the device ends up running with
// nothing queued.
TEST(WaveOutTest, OpenLeavesTheDeviceRunningWithNothingQueued) {
    WaveOutRig rig;
    rig.out.open(16'000);
    EXPECT_EQ(rig.sink.calls, (std::vector<std::string>{"open 16000", "pause", "restart"}));
    EXPECT_FALSE(rig.sink.isPaused());
    rig.out.close();
    EXPECT_EQ(rig.sink.calls.back(), "close");
}

// The count is raised before each write. A done notice only posts to the queue, so the count drops
// when runPending handles the notice, not when the device finishes the buffer.
TEST(WaveOutTest, DoneNoticesArePostedToTheOwnerAndLowerTheCount) {
    ManualMessageQueue queue;
    ScriptedPrompter prompter;
    HandDevice device;
    WaveOut out(device, queue, prompter);
    out.open(8'000);
    const std::int16_t sample = 1;
    for (int i = 0; i < 3; ++i) {
        out.raiseBlocksInFlight();
        out.write(&sample, 2);
    }
    device.finishOne();
    EXPECT_EQ(out.blocksInFlight(), 3);  // posted, not yet handled
    queue.runPending();
    EXPECT_EQ(out.blocksInFlight(), 2);

    // Buffers the device reports after the close belong to the closed
    // session: the next playback's count is not touched.
    out.close();
    // After the reopen one block is counted. The two buffers still queued from the first session
    // finish through its old notice, so the count stays at 1.
    out.open(8'000);
    out.raiseBlocksInFlight();
    device.finishOne();
    device.finishOne();
    queue.runPending();
    EXPECT_EQ(out.blocksInFlight(), 1);
}

// With refuseOpens at 100, every open fails, yet the exclamation prompt appears only once across
// the two failed opens.
TEST(WaveOutTest, AnUnopenableDeviceIsToldOnceAndBlocksPlaySilentlyOnTheClock) {
    WaveOutRig rig;
    rig.sink.refuseOpens = 100;
    EXPECT_FALSE(rig.out.open(8'000));
    EXPECT_FALSE(rig.out.open(8'000));
    EXPECT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_EQ(rig.prompter.shown()[0].text, PlayerText(PlayerLabel::SoundDeviceUnavailable));
    EXPECT_EQ(rig.prompter.shown()[0].icon, PromptIcon::Exclamation);

    const std::vector<std::int16_t> block(2'400, 5);  // 300 ms at 8,000 Hz
    rig.out.raiseBlocksInFlight();
    // Without a device, write still returns 0 and times the block on the queue's clock: 2,400 /
    // 8,000 Hz = 300 ms, so it is in flight at 299 ms and done at 300. Nothing reaches the sink.
    EXPECT_EQ(rig.out.write(block.data(), block.size() * 2), 0);
    rig.queue.advance(299);
    EXPECT_EQ(rig.out.blocksInFlight(), 1);
    rig.queue.advance(1);
    EXPECT_EQ(rig.out.blocksInFlight(), 0);
    EXPECT_TRUE(rig.sink.written.empty());
}

// A refused write returns kWriteFailed and leaves the ring at position 0, yet its done notice
// still lowers the count once the queue runs.
TEST(WaveOutTest, ARefusedBlockIsDroppedCountsAsDoneAndKeepsTheRingPosition) {
    WaveOutRig rig;
    rig.out.open(8'000);
    rig.sink.refuseWrites = true;
    const std::int16_t sample = 9;
    rig.out.raiseBlocksInFlight();
    EXPECT_EQ(rig.out.write(&sample, 2), WaveOut::kWriteFailed);
    EXPECT_EQ(rig.out.ringPosition(), 0);
    rig.queue.runPending();
    EXPECT_EQ(rig.out.blocksInFlight(), 0);
}

TEST(WaveOutTest, ABlockLargerThanABufferIsCutToTheBuffer) {
    WaveOutRig rig;
    rig.out.open(16'000);
    const std::vector<std::int16_t> huge(WaveOut::kBufferSamples + 100, 1);
    // The length is an odd byte count, more than a buffer holds; only kBufferSamples samples reach
    // the sink.
    rig.out.write(huge.data(), huge.size() * 2 + 1);
    EXPECT_EQ(rig.sink.written.back().samples.size(), WaveOut::kBufferSamples);
}

// 800 samples at 8,000 Hz last 100 ms. 40 ms pass before the pause, and the 1,000 ms paused do not
// count, so after restart 59 ms leave 1 ms to go and the 60th ends the block.
TEST(WaveOutTest, PauseHoldsTheDevicesClock) {
    WaveOutRig rig;
    rig.out.open(8'000);
    const std::vector<std::int16_t> block(800, 1);  // 100 ms
    rig.out.raiseBlocksInFlight();
    rig.out.write(block.data(), block.size() * 2);
    rig.queue.advance(40);
    rig.out.pause();
    rig.queue.advance(1'000);
    EXPECT_EQ(rig.out.blocksInFlight(), 1);
    rig.out.restart();
    rig.queue.advance(59);
    EXPECT_EQ(rig.out.blocksInFlight(), 1);
    rig.queue.advance(1);
    EXPECT_EQ(rig.out.blocksInFlight(), 0);
}

}  // namespace
}  // namespace vp::playback
