// Decoding speed of the two music libraries through their entry points, as
// multiples of real time when the samples are played at 16,000 and at 8,000
// samples per second (the decoder itself knows no rate), and the cost of an
// initialisation, which computes the transform tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qma.h"
#include "qmb.h"

namespace {

constexpr int kFramesPerCall = 255;  // the most one call may decode
constexpr int kSamplesPerFrame = 128;

using InitFunction = int (*)(int);
using DecodeFunction = int (*)(const unsigned char*, short, short*, short*);

std::vector<unsigned char> RandomStream(std::size_t bytes) {
    std::mt19937 generator(42);
    std::vector<unsigned char> stream(bytes);
    for (unsigned char& byte : stream) {
        byte = static_cast<unsigned char>(generator());
    }
    return stream;
}

void DecodeBlocks(benchmark::State& state, InitFunction init, DecodeFunction decode,
                  int wordsPerFrame) {
    const auto stream = RandomStream(static_cast<std::size_t>(kFramesPerCall) * wordsPerFrame * 2);
    std::vector<short> samples(static_cast<std::size_t>(kFramesPerCall) * kSamplesPerFrame);
    short count = 0;
    init(256);
    for (auto _ : state) {
        decode(stream.data(), static_cast<short>(kFramesPerCall * wordsPerFrame), samples.data(),
               &count);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    const double samplesDecoded = static_cast<double>(state.iterations()) * count;
    state.SetItemsProcessed(static_cast<std::int64_t>(samplesDecoded));
    // Seconds of sound decoded per second of wall-clock time.
    state.counters["x_realtime_16k"] =
        benchmark::Counter(samplesDecoded / 16000.0, benchmark::Counter::kIsRate);
    state.counters["x_realtime_8k"] =
        benchmark::Counter(samplesDecoded / 8000.0, benchmark::Counter::kIsRate);
}

void BM_QmaDecode(benchmark::State& state) {
    DecodeBlocks(state, QMA_DECINIT, QMA_DECODER, 16);
}
void BM_QmbDecode(benchmark::State& state) {
    DecodeBlocks(state, QMB_DECINIT, QMB_DECODER, 14);
}

void BM_QmaInit(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QMA_DECINIT(256));
    }
}

}  // namespace

BENCHMARK(BM_QmaDecode)->UseRealTime();
BENCHMARK(BM_QmbDecode)->UseRealTime();
BENCHMARK(BM_QmaInit)->UseRealTime();

BENCHMARK_MAIN();
