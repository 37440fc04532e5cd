// Playback costs: the wave output's gain and clamp per block, one round of
// the strict hand-off between the window thread and the worker, and a whole
// recording through the player (decode, hand-off, feed) against a device that
// returns every buffer at once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <random>
#include <thread>
#include <vector>

#include "platform/manual_message_queue.h"
#include "platform/prompter.h"
#include "playback/player_controller.h"
#include "playback/wav_file_sink.h"
#include "playback/wave_out.h"
#include "playback/worker_handoff.h"

namespace vp::playback {
namespace {

// Takes every buffer and returns it at once.
class InstantSink : public WaveSink {
  public:
    // Keeps the done notice for write to call, so open must come before any write.
    bool open(int, DoneNotice onDone) override {
        onDone_ = std::move(onDone);
        return true;
    }
    // Hands the buffer back through the notice before returning, so the output never waits for a
    // buffer to come back.
    bool write(int bufferIndex, std::span<const std::int16_t> samples) override {
        benchmark::DoNotOptimize(samples.data());
        onDone_(bufferIndex);
        return true;
    }
    void pause() override {}
    void restart() override {}
    void reset() override {}
    bool close() override { return true; }

  private:
    DoneNotice onDone_;
};

class QuietView : public PlayerView {
  public:
    void setButtonEnabled(PlayerButton, bool) override {}
    void setPauseLabel(const std::string&) override {}
    void setFileName(const std::string&) override {}
    void setTimeText(const std::string&) override {}
    void setStatusText(const std::string&) override {}
    void setPositionSlider(int) override {}
    bool positionSliderHasFocus() const override { return false; }
    void focusVolumeSlider() override {}
    void closeWindow() override {}
};

// Gain 0.7 on random full-range samples makes both the scaling and the clamp run. 4,800 samples
// make 0.3 s at the 16,000 rate that open is given.
void BM_WaveOutWriteBlock(benchmark::State& state) {
    ManualMessageQueue queue;
    ScriptedPrompter prompter;
    InstantSink sink;
    WaveOut out(sink, queue, prompter);
    out.open(16'000);
    out.setVolumeGain(0.7f);
    std::vector<std::int16_t> block(4'800);
    std::mt19937 random(1);
    for (auto& sample : block) {
        sample = static_cast<std::int16_t>(random());
    }
    for (auto _ : state) {
        // write takes a length in bytes, so 4,800 samples are passed as 9,600. runPending then
        // handles whatever the write queued, so nothing piles up from one iteration to the next.
        out.write(block.data(), block.size() * 2);
        queue.runPending();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_WaveOutWriteBlock);

// Each timed round is one resume and wait on this thread and one handBack on the worker. Every
// round also includes one take.
void BM_HandoffRoundTrip(benchmark::State& state) {
    WorkerHandoff handoff;
    bool stop = false;
    std::thread worker([&] {
        handoff.waitForTurn();
        while (!stop) {
            handoff.handBack();
        }
        handoff.finish();
    });
    for (auto _ : state) {
        handoff.resume();
        handoff.waitWhileWorking();
        handoff.take();
    }
    // stop is set before the last resume, so the worker, woken once more, leaves its loop and
    // calls finish. Only then can waitWhileWorking return and join end.
    stop = true;
    handoff.resume();
    handoff.waitWhileWorking();
    worker.join();
}
BENCHMARK(BM_HandoffRoundTrip)->UseRealTime();

// One minute of "Speech HQ" per iteration.
void BM_PlayOneMinuteOfSpeechHq(benchmark::State& state) {
    // The process id in the name keeps runs going at the same time from using the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("vp-bench-" + std::to_string(::getpid()) + ".HQ");
    {
        // An 8-byte header and then 60 × 2,400 bytes of random body. Byte 7 stays zero.
        std::vector<std::uint8_t> bytes(8 + 60 * 2'400);
        std::copy_n("KXQDAR", 6, bytes.begin());
        bytes[6] = 5;
        std::mt19937 random(2);
        for (std::size_t i = 8; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(random());
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // Queue, sink, view and player are built again in each iteration, so each one plays the
    // recording from its start.
    for (auto _ : state) {
        ManualMessageQueue queue;
        ScriptedPrompter prompter;
        InstantSink sink;
        QuietView view;
        PlayerController player(view, prompter, queue, sink, path);
        player.open();
        // settleWorker lets the worker finish its turn. Advancing the manual clock by one feed
        // period then makes the next feed due, until playback ends.
        while (player.hasPlayback()) {
            player.settleWorker();
            queue.advance(DecodePipeline::kFeedPeriodMs);
        }
    }
    std::filesystem::remove(path);
    // Each iteration plays 60 s of recording. kIsRate divides the total by the elapsed time.
    state.counters["recorded_s_per_s"] = benchmark::Counter(
        60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayOneMinuteOfSpeechHq)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vp::playback
BENCHMARK_MAIN();
