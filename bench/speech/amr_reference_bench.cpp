// The reference points for the speech decoders' speed: Debian's opencore
// AMR-NB (8,000 samples a second, the band of "Speech LP") and AMR-WB
// (16,000, the band of "Speech SP" and "Speech HQ"), decoding one minute of
// their own frames. Frames are in the storage format (a header byte with the
// frame type and the quality bit, then the payload) with random payload bits,
// which the decoders take as valid speech frames of that mode.
#include <benchmark/benchmark.h>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrwb/dec_if.h>

#include <cstdint>
#include <vector>

#include "bench_streams.h"

namespace {

using vp::speech::bench::kFramesPerMinute;
using vp::speech::bench::kSecondsPerMinute;
using vp::speech::bench::RandomBytes;

constexpr uint8_t kGoodFrame = 0x04;

// One minute of frames of type `frame_type`, `frame_bytes` long with header.
std::vector<uint8_t> AmrStream(int frame_type, int frame_bytes, uint32_t seed) {
    std::vector<uint8_t> stream =
        RandomBytes(static_cast<std::size_t>(kFramesPerMinute) * frame_bytes, seed);
    for (int f = 0; f < kFramesPerMinute; ++f) {
        stream[static_cast<std::size_t>(f) * frame_bytes] =
            static_cast<uint8_t>((frame_type << 3) | kGoodFrame);
    }
    return stream;
}

void ReportRealTime(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(kSecondsPerMinute, benchmark::Counter::kIsIterationInvariantRate);
}

// The two opencore decoders differ only in their entry points.
struct AmrDecoder {
    void* (*init)();
    void (*decode)(void* state, const unsigned char* frame, short* pcm, int bad_frame);
    void (*exit)(void* state);
    int frame_samples;
    uint32_t seed;
};

void DecodeAmrMinute(benchmark::State& state, const AmrDecoder& amr) {
    const int frame_type = static_cast<int>(state.range(0));
    const int frame_bytes = static_cast<int>(state.range(1));
    const std::vector<uint8_t> stream = AmrStream(frame_type, frame_bytes, amr.seed);
    std::vector<short> pcm(static_cast<std::size_t>(amr.frame_samples));
    for (auto _ : state) {
        void* decoder = amr.init();
        for (int f = 0; f < kFramesPerMinute; ++f) {
            amr.decode(decoder, stream.data() + static_cast<std::size_t>(f) * frame_bytes,
                       pcm.data(), 0);
            benchmark::DoNotOptimize(pcm.data());
        }
        amr.exit(decoder);
    }
    ReportRealTime(state);
}

void BM_AmrNb(benchmark::State& state) {
    DecodeAmrMinute(
        state, {Decoder_Interface_init, Decoder_Interface_Decode, Decoder_Interface_exit, 160, 3});
}

void BM_AmrWb(benchmark::State& state) {
    DecodeAmrMinute(state, {D_IF_init, D_IF_decode, D_IF_exit, 320, 4});
}

}  // namespace

// AMR-NB 4.75 kbit/s (the rate nearest "Speech LP") and 12.2 kbit/s.
BENCHMARK(BM_AmrNb)
    ->Args({0, 13})
    ->Args({7, 32})
    ->ArgNames({"type", "bytes"})
    ->Unit(benchmark::kMillisecond);
// AMR-WB 6.60, 12.65 and 23.85 kbit/s (around "Speech SP" and "Speech HQ").
BENCHMARK(BM_AmrWb)
    ->Args({0, 18})
    ->Args({2, 33})
    ->Args({8, 61})
    ->ArgNames({"type", "bytes"})
    ->Unit(benchmark::kMillisecond);
