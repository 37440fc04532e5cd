// Encoding speed and quality of the three speech modes on spoken sentences
// (espeak-ng, about ten seconds in three voices). For each mode:
//   x_realtime        seconds of speech coded per second of CPU time
//   segmental_snr_db  and band_distance_db of the decoded speech against the
//                     input (speech_quality.h), decoded by libqsb/libvoka_dec.
// With Debian's opencore AMR-NB installed, its encoder's speed on the same
// narrow-band speech is timed beside them as a point of reference.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "encoder_test_support.h"
#include "speech_quality.h"
#include "speech_synthesiser.h"
#include "transfer/audio_import.h"

#ifdef VP_HAVE_OPENCORE_AMRNB
#include <opencore-amrnb/interf_enc.h>
#endif

namespace {

using vp::speech::SpeechMode;

struct BenchSpeech {
    std::vector<int16_t> narrow;  // 8,000 samples a second
    std::vector<int16_t> wide;    // 16,000
};

// Spoken once per run; empty when espeak-ng is missing.
const BenchSpeech& Speech() {
    static const BenchSpeech speech = [] {
        BenchSpeech spoken;
        const struct {
            const char* voice;
            const char* text;
        } sentences[] = {
            {"en-us", "The quick brown fox jumps over the lazy dog. Please call Stella."},
            {"en-gb",
             "Ask her to bring these things with her from the store: six spoons of "
             "fresh snow peas and five thick slabs of blue cheese."},
            {"en-us+f3", "We also need a small plastic snake and a big toy frog for the kids."},
        };
        const std::filesystem::path wav =
            std::filesystem::temp_directory_path() /
            ("voiceparlex-bench-" + std::to_string(::getpid()) + ".wav");
        for (const auto& sentence : sentences) {
            std::vector<int16_t> narrow;
            std::vector<int16_t> wide;
            if (!vp::sim::SpeakToWav(sentence.text, sentence.voice, wav) ||
                vp::transfer::ReadWavPcm(wav, 8000, narrow) != vp::transfer::ImportError::kNone ||
                vp::transfer::ReadWavPcm(wav, 16000, wide) != vp::transfer::ImportError::kNone) {
                return BenchSpeech{};
            }
            spoken.narrow.insert(spoken.narrow.end(), narrow.begin(), narrow.end());
            spoken.wide.insert(spoken.wide.end(), wide.begin(), wide.end());
        }
        std::error_code ignored;
        std::filesystem::remove(wav, ignored);
        return spoken;
    }();
    return speech;
}

void BM_Encode(benchmark::State& state, SpeechMode mode) {
    const std::vector<int16_t>& input = mode == SpeechMode::kLp ? Speech().narrow : Speech().wide;
    if (input.empty()) {
        state.SkipWithError("espeak-ng is not installed");
        return;
    }
    const vp::speech::SpeechModeFormat format = vp::speech::FormatOf(mode);
    std::vector<uint8_t> stream;
    for (auto _ : state) {
        stream = vp::speech::EncodeSpeech(mode, input);
        benchmark::DoNotOptimize(stream.data());
    }
    const double seconds = static_cast<double>(input.size()) / format.sample_rate;
    const vp::speech::SpeechQuality quality = vp::speech::MeasureSpeechQuality(
        input, vp::speech::test::DecodeWithLibrary(mode, stream), format.sample_rate);
    state.counters["x_realtime"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["segmental_snr_db"] = quality.segmental_snr_db;
    state.counters["band_distance_db"] = quality.band_distance_db;
}

#ifdef VP_HAVE_OPENCORE_AMRNB
void BM_AmrNbEncode(benchmark::State& state) {
    const std::vector<int16_t>& input = Speech().narrow;
    if (input.empty()) {
        state.SkipWithError("espeak-ng is not installed");
        return;
    }
    const auto mode = static_cast<Mode>(state.range(0));
    unsigned char frame[64];
    short pcm[160];
    for (auto _ : state) {
        void* encoder = Encoder_Interface_init(0);
        for (std::size_t at = 0; at + 160 <= input.size(); at += 160) {
            // The encoder works on its input in place: each frame gets a copy.
            std::copy(input.begin() + static_cast<std::ptrdiff_t>(at),
                      input.begin() + static_cast<std::ptrdiff_t>(at + 160), pcm);
            benchmark::DoNotOptimize(Encoder_Interface_Encode(encoder, mode, pcm, frame, 0));
        }
        Encoder_Interface_exit(encoder);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(input.size()) / 8000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AmrNbEncode)->Arg(MR475)->Arg(MR122)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_CAPTURE(BM_Encode, SpeechLP, SpeechMode::kLp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, SpeechSP, SpeechMode::kSp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, SpeechHQ, SpeechMode::kHq)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
