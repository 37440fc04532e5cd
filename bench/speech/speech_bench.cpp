// Decoding one minute of each speech mode, fed the way the player feeds it
// (180-byte blocks to libqsb, 720-byte blocks to libvoka_dec). The counter
// x_realtime is the number of seconds of speech decoded per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_streams.h"
#include "speech/qsb.h"
#include "speech/voka_dec.h"

namespace {

using vp::speech::bench::kFramesPerMinute;
using vp::speech::bench::kSecondsPerMinute;
using vp::speech::bench::RandomBytes;

// Sample room for one block call. If each 20 ms frame gives 160 or 320 samples, the largest case
// is Speech SP: 720 / 24 = 30 frames × 320 = 9,600 samples.
constexpr int kOutputRoom = 10000;

// The iteration-invariant rate multiplies 60 s by the iteration count and divides by the time
// taken.
void ReportRealTime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(kSecondsPerMinute, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SpeechLP(benchmark::State& state) {
    constexpr int kStages = 2;
    constexpr int kFrameBytes = 12;
    constexpr int kBlock = 180;
    // 3,000 × 12 = 36,000 bytes, exactly 200 blocks of 180, so no call gets a short block.
    const std::vector<uint8_t> stream = RandomBytes(kFramesPerMinute * kFrameBytes, 1);
    std::vector<short> pcm(kOutputRoom);
    for (auto _ : state) {
        // Initialising inside the loop starts every minute from a fresh state and counts the setup
        // in the time.
        QSB_DECINIT(kStages);
        for (std::size_t at = 0; at < stream.size(); at += kBlock) {
            short count = 0;
            QSB_DECODER(stream.data() + at, kBlock, pcm.data(), &count);
            benchmark::DoNotOptimize(pcm.data());
        }
        QSB_DECEXIT();
    }
    ReportRealTime(state);
}

void DecodeWideBand(benchmark::State& state, short stages, int frame_bytes) {
    constexpr int kBlock = 720;
    // The streams come to 72,000 (SP) and 144,000 (HQ) bytes, exact multiples of 720.
    const std::vector<uint8_t> stream = RandomBytes(kFramesPerMinute * frame_bytes, 2);
    std::vector<short> pcm(kOutputRoom);
    for (auto _ : state) {
        short frame_bits = 0;
        // frame_bits is filled in by the call but not read here.
        void* decoder = SSP_DECINIT(stages, &frame_bits);
        for (std::size_t at = 0; at < stream.size(); at += kBlock) {
            short count = 0;
            SSP_DECODER(stream.data() + at, kBlock, pcm.data(), &count, decoder);
            benchmark::DoNotOptimize(pcm.data());
        }
        SSP_DECEXIT(decoder);
    }
    ReportRealTime(state);
}

void BM_SpeechSP(benchmark::State& state) {
    DecodeWideBand(state, 2, 24);
}
void BM_SpeechHQ(benchmark::State& state) {
    DecodeWideBand(state, 6, 48);
}

}  // namespace

BENCHMARK(BM_SpeechLP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeechSP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeechHQ)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
