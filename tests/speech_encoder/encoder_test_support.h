// Helpers for the speech encoder's tests: test signals, decoding through the
// libraries, and a decode through the core that checks every point where the
// decoder would leave the ranges the coded format defines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "frame_fields.h"
#include "frame_synthesis.h"
#include "generated_tables.h"
#include "lsf_quantiser.h"
#include "lsf_to_lpc.h"
#include "pitch_lag.h"
#include "speech/qsb.h"
#include "speech/speech_encoder.h"
#include "speech/voka_dec.h"

namespace vp::speech {

// Test names and failure messages show the mode's name.
inline void PrintTo(SpeechMode mode, std::ostream* out) {
    *out << (mode == SpeechMode::kLp   ? "Speech LP"
             : mode == SpeechMode::kSp ? "Speech SP"
                                       : "Speech HQ");
}

}  // namespace vp::speech

namespace vp::speech::test {

// ---- Signals ----------------------------------------------------------------

struct TestSignal {
    std::string name;
    std::vector<int16_t> samples;
};

// Signals that push an encoder to its edges, `seconds` long at `rate`:
// silence, full-scale noise, a clipped square wave, a sweep across the band,
// isolated clicks, a DC step, and a buzz whose pitch falls below the longest
// lag and rises above the shortest.
inline std::vector<TestSignal> EdgeSignals(int rate, double seconds) {
    const int n = static_cast<int>(rate * seconds);
    std::vector<TestSignal> signals;
    auto add = [&](std::string name, auto sample) {
        TestSignal signal{std::move(name), std::vector<int16_t>(static_cast<std::size_t>(n))};
        for (int i = 0; i < n; ++i) {
            const double value = std::clamp(sample(i), -32768.0, 32767.0);
            signal.samples[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::lround(value));
        }
        signals.push_back(std::move(signal));
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<int> full_scale(-32768, 32767);
    add("silence", [](int) { return 0.0; });
    add("noise", [&](int) { return static_cast<double>(full_scale(random)); });
    add("square", [&](int i) { return (i / (rate / 200)) % 2 ? 32767.0 : -32768.0; });
    add("sweep", [&](int i) {
        const double t = static_cast<double>(i) / rate;
        const double top = rate / 2.0;
        return 30000.0 * std::sin(std::numbers::pi * top * t * t / seconds);
    });
    add("clicks", [&](int i) { return i % (rate / 3) == 0 ? 32767.0 : 0.0; });
    add("dc_step", [&](int i) { return i < n / 2 ? 20000.0 : -20000.0; });
    add("low_sine",
        [&](int i) { return 32000.0 * std::sin(2.0 * std::numbers::pi * 70.0 * i / rate); });
    add("two_tones", [&](int i) {
        return 16000.0 * std::sin(2.0 * std::numbers::pi * 150.0 * i / rate) +
               16000.0 * std::sin(2.0 * std::numbers::pi * (rate * 0.49) * i / rate);
    });
    add("buzz", [&](int i) {
        // Period from 1/40 s down to 1/900 s and back.
        const double t = static_cast<double>(i) / n;
        const double period = rate / (40.0 + 860.0 * std::sin(std::numbers::pi * t));
        return std::fmod(i, period) < 2.0 ? 25000.0 : -1000.0;
    });
    return signals;
}

// ---- Decoding through the libraries --------------------------------------------

// Decodes a whole stream of `mode` the way the player does (libqsb or
// libvoka_dec, 180 or 720 bytes a call).
inline std::vector<int16_t> DecodeWithLibrary(SpeechMode mode, const std::vector<uint8_t>& stream) {
    const int block = mode == SpeechMode::kLp ? 180 : 720;
    std::vector<int16_t> pcm;
    std::vector<int16_t> out(10000);
    void* handle = nullptr;
    if (mode == SpeechMode::kLp) {
        QSB_DECINIT(static_cast<short>(FormatOf(mode).stages));
    } else {
        short frame_bits = 0;
        handle = SSP_DECINIT(static_cast<short>(FormatOf(mode).stages), &frame_bits);
    }
    for (std::size_t at = 0; at < stream.size(); at += static_cast<std::size_t>(block)) {
        const int length = static_cast<int>(std::min<std::size_t>(block, stream.size() - at));
        short count = 0;
        if (mode == SpeechMode::kLp) {
            QSB_DECODER(stream.data() + at, length, out.data(), &count);
        } else {
            SSP_DECODER(stream.data() + at, length, out.data(), &count, handle);
        }
        pcm.insert(pcm.end(), out.begin(), out.begin() + count);
    }
    if (mode == SpeechMode::kLp) {
        QSB_DECEXIT();
    } else {
        SSP_DECEXIT(handle);
    }
    return pcm;
}

// ---- Decoding through the core, watching the ranges ---------------------------

// The decoder's conversion from LSF values to prediction coefficients, done in
// 64 bits: equal to the decoder's result exactly when nothing wrapped there.
template <class Band>
LpcVector<Band> WideLpc(const LsfVector<Band>& lsf) {
    constexpr int kSteps = Band::kOrder + 1;
    std::array<int64_t, kSteps> p{};
    std::array<int64_t, kSteps> q{};
    p[0] = p[1] = q[0] = int64_t{1} << 22;
    q[1] = -(int64_t{1} << 22);
    auto section = [](std::array<int64_t, kSteps>& x, int64_t c) {
        int64_t w1 = 0;
        int64_t w2 = 0;
        for (int t = 0; t < kSteps; ++t) {
            const int64_t input = x[t];
            const int64_t mul = (w1 >> 16) * c * 4 + (((w1 & 0xFFFF) * c) >> 14);
            x[t] = input + w2 - mul;
            w2 = w1;
            w1 = input;
        }
    };
    for (int i = 0; i < Band::kOrder / 2; ++i) {
        section(p, LsfCosine(lsf[2 * i]));
        section(q, LsfCosine(lsf[2 * i + 1]));
    }
    LpcVector<Band> lpc{};
    lpc[0] = 4096;
    for (int k = 1; k <= Band::kOrder; ++k) {
        const int64_t value = (p[k] + q[k]) >> 11;
        lpc[k] = value > 32767 || value < -32768 ? int16_t{0} : static_cast<int16_t>(value);
        if (value > 32767 || value < -32768) {
            lpc[0] = 0;  // marks the vector as out of range
        }
    }
    return lpc;
}

// What a stream asks of the decoder, beyond the ranges the format defines.
struct RangeReport {
    int frames = 0;
    // Interpolated LSF values outside 0..kHighestCodedLsf (past the 64-entry
    // cosine table, where the decoder falls back on its own extension).
    int lsf_out_of_table = 0;
    // Integer lags below 1 (left to the decoder) or outside the range of the
    // first subframe's code.
    int lag_below_one = 0;
    int lag_outside_code_range = 0;
    // Adaptive codebook reads before the kept excitation history or past the
    // synthesis memory (the decoder's zero margins).
    int reads_in_margins = 0;
    // Subframes whose prediction coefficients wrapped in the decoder's 32-bit
    // cascades or 16-bit stores.
    int lpc_wrapped = 0;
    std::vector<int16_t> pcm;
};

template <class Band>
RangeReport CheckRanges(const std::vector<uint8_t>& stream, int stages,
                        const GeneratedTables<Band>& tables) {
    using Layout = ExcitationLayout<Band>;
    using Reach = LagReach<Band>;
    RangeReport report;
    const int frame_bytes = FrameBits<Band>(stages) / 8;
    SynthesisState<Band> state;
    for (std::size_t at = 0; at + static_cast<std::size_t>(frame_bytes) <= stream.size();
         at += static_cast<std::size_t>(frame_bytes)) {
        BitReader reader(stream.data() + at, 0);
        FrameFields<Band> fields;
        ReadFrameFields<Band>(reader, stages, fields);
        SynthesisBuffer<Band> synthesis;
        BeginFrame<Band>(fields.lsf_index, state, synthesis);
        SubframeLink link;
        for (int s = 0; s < Band::kSubframes; ++s) {
            const LsfVector<Band> lsf = InterpolateLsf<Band>(
                state.previous_lsf, state.current_lsf, tables.interp_old[s], tables.interp_new[s]);
            for (int16_t value : lsf) {
                report.lsf_out_of_table += value < 0 || value > kHighestCodedLsf;
            }
            const SubframeFields& sub = fields.subframes[s];
            const PitchLag lag = s == 0 ? DecodeAbsoluteLag<Band>(sub.lag_index)
                                        : DecodeRelativeLag<Band>(sub.lag_index, link.lag);
            report.lag_below_one += lag.integer < 1;
            report.lag_outside_code_range +=
                lag.integer < Reach::MinAbsolute() || lag.integer > Reach::MaxAbsolute();
            const int taps = lag.fraction != 0 ? Band::kInterpolationTaps : 0;
            const int first_read = s * kSubframeLength - lag.integer - taps;
            const int last_read = s * kSubframeLength + kSubframeLength - 1 - lag.integer + taps;
            report.reads_in_margins += first_read < -Band::kHistoryLength ||
                                       last_read >= Band::kFrameLength + Layout::kMemory;
            link = SynthesiseSubframe<Band>(sub, s, stages, link, tables, state, synthesis);
            report.lpc_wrapped += state.lpc != WideLpc<Band>(lsf);
        }
        EndFrame<Band>(synthesis, state);
        report.pcm.insert(report.pcm.end(), state.output.begin(), state.output.end());
        ++report.frames;
    }
    return report;
}

inline const GeneratedTables<NarrowBand>& NarrowTables() {
    static const GeneratedTables<NarrowBand> tables = [] {
        GeneratedTables<NarrowBand> built;
        BuildGeneratedTables(built);
        return built;
    }();
    return tables;
}

inline RangeReport CheckRanges(SpeechMode mode, const std::vector<uint8_t>& stream) {
    const int stages = FormatOf(mode).stages;
    if (mode == SpeechMode::kLp) {
        return CheckRanges<NarrowBand>(stream, stages, NarrowTables());
    }
    return CheckRanges<WideBand>(stream, stages, kWideBandGeneratedTables);
}

inline const char* ModeName(SpeechMode mode) {
    switch (mode) {
        case SpeechMode::kLp:
            return "LP";
        case SpeechMode::kSp:
            return "SP";
        case SpeechMode::kHq:
            break;
    }
    return "HQ";
}

inline constexpr SpeechMode kAllModes[] = {SpeechMode::kLp, SpeechMode::kSp, SpeechMode::kHq};

}  // namespace vp::speech::test
