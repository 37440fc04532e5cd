#include "frame_encoder.h"

#include <algorithm>
#include <cmath>

#include "adaptive_codebook.h"
#include "lpc_analysis.h"
#include "lsf_conversion.h"
#include "lsf_decoder.h"
#include "lsf_quantiser.h"
#include "lsf_to_lpc.h"
#include "open_loop_pitch.h"
#include "pulse_codebook.h"
#include "pulse_search.h"

namespace vp::speech {

namespace {

// Below this mean energy a window counts as silence and keeps the previous
// spectral envelope (any envelope codes silence equally well).
constexpr double kSilentWindowEnergy = 1.0;
// The largest pitch gain the encoder chooses: higher gains let a lag vector
// grow from subframe to subframe, which the next frames pay for.
constexpr double kMaxPitchGain = 1.2;
// Open-loop window: the first two subframes, which the first lag serves.
constexpr int kOpenLoopLength = 2 * kSubframeLength;
// Whole lags searched around the open-loop lag (in every subframe) and around
// the previous frame's last lag (in a frame's first subframe).
constexpr int kOpenLoopSpread = 4;
constexpr int kContinuitySpread = 3;
// Whole lags searched around the previous subframe's lag in later subframes
// (where the relative code reaches: the wide band's reaches further).
constexpr int kLaterSpread = 5;
// Times a too sharp spectrum is halved towards a flat one (after that it is
// within a few LSF units of flat).
constexpr int kFlatteningSteps = 12;
// Pulse stage paths kept from one stage to the next.
constexpr int kPulsePaths = 4;

int Thirds(PitchLag lag) {
    return 3 * lag.integer + lag.fraction;
}

}  // namespace

template <class Band>
FrameEncoder<Band>::FrameEncoder(int stages, const GeneratedTables<Band>& tables)
    : stages_(ClampStages(stages)),
      tables_(&tables),
      window_(HammingWindow(EncoderTuning<Band>::kWindowLength)),
      weighted_speech_(static_cast<std::size_t>(kMaxLag + 1 + kFrame), 0.0) {
    for (int x = 0; x < (1 << Band::kFirstLagBits); ++x) {
        const PitchLag lag = DecodeAbsoluteLag<Band>(x);
        absolute_codes_.push_back({x, lag});
    }
    for (int i = 0; i < static_cast<int>(Band::kPitchGain.size()); ++i) {
        if (Band::kPitchGain[i] <= kMaxPitchGain * 16384.0) {
            max_pitch_gain_index_ = i;
        }
    }
}

template <class Band>
LsfVector<Band> FrameEncoder<Band>::AnalyseLsf(const double* speech) const {
    using Placement = AnalysisWindowPlacement<Band>;
    using Tuning = EncoderTuning<Band>;
    double r[kOrder + 1];
    WindowedAutocorrelation(speech + Placement::kStart, window_.data(), Placement::kWindowLength,
                            kOrder, r);
    if (r[0] < kSilentWindowEnergy * Placement::kWindowLength) {
        return previous_target_;
    }
    ConditionAutocorrelation(r, kOrder, Tuning::kLagWindowHz, Tuning::kSampleRate);
    double a[kOrder + 1];
    double lsf[kOrder];
    if (!LevinsonDurbin(r, kOrder, a) || !LpcToLsf(a, kOrder, lsf)) {
        return previous_target_;
    }
    return ShapeLsfTarget<Band>(lsf);
}

template <class Band>
int FrameEncoder<Band>::WeighSpeechForPitch(const double* speech,
                                            const std::array<W, Band::kSubframes>& weighting) {
    // Shift the history by a frame and weigh the new frame behind it.
    std::copy(weighted_speech_.begin() + kFrame, weighted_speech_.end(), weighted_speech_.begin());
    double* frame = weighted_speech_.data() + kMaxLag + 1;
    for (int s = 0; s < Band::kSubframes; ++s) {
        const int offset = s * kSubframeLength;
        ApplyWeighting(weighting[s], speech + offset, frame + offset, kSubframeLength,
                       speech_memory_);
    }
    return OpenLoopPitch(frame, kOpenLoopLength, kMinLag, kMaxLag);
}

template <class Band>
void FrameEncoder<Band>::AdaptiveVector(int subframe, PitchLag lag,
                                        ExcitationVector& vector) const {
    // The codebook builds the subframe in place and may read ahead of it into
    // samples it has not yet overwritten, so each candidate starts from the
    // state's own samples.
    const int start = ExcitationLayout<Band>::kFrameStart + subframe * kSubframeLength;
    std::copy(state_.excitation.begin() + start,
              state_.excitation.begin() + start + kSubframeLength, scratch_.begin() + start);
    BuildAdaptiveExcitation<Band>(scratch_.data() + start, lag, *tables_);
    std::copy(scratch_.begin() + start, scratch_.begin() + start + kSubframeLength, vector.begin());
}

template <class Band>
typename FrameEncoder<Band>::LagCode FrameEncoder<Band>::SearchLag(int subframe, int previous_lag,
                                                                   int open_loop_lag,
                                                                   const double* target,
                                                                   const double* impulse,
                                                                   ExcitationVector& vector) const {
    // The codes this subframe can send, within the encoder's lag range.
    std::vector<LagCode> codes;
    if (subframe == 0) {
        codes = absolute_codes_;
    } else {
        for (int x = 0; x < (1 << Band::kLaterLagBits); ++x) {
            codes.push_back({x, DecodeRelativeLag<Band>(x, previous_lag)});
        }
    }
    std::erase_if(codes, [](const LagCode& code) {
        return code.lag.integer < kMinLag || code.lag.integer > kMaxLag;
    });

    auto near = [](int lag, int centre, int spread) { return std::abs(lag - centre) <= spread; };
    double best_score = -1.0;
    LagCode best = codes.front();
    auto evaluate = [&](const LagCode& code) {
        ExcitationVector candidate;
        AdaptiveVector(subframe, code.lag, candidate);
        double excitation[kSubframeLength];
        double filtered[kSubframeLength];
        std::copy(candidate.begin(), candidate.end(), excitation);
        Convolve(excitation, impulse, filtered);
        const double correlation = Dot(target, filtered, kSubframeLength);
        const double energy = Dot(filtered, filtered, kSubframeLength);
        const double score =
            correlation > 0.0 && energy > 0.0 ? correlation * correlation / energy : 0.0;
        if (score > best_score) {
            best_score = score;
            best = code;
            vector = candidate;
        }
    };
    // Whole lags first: around the open-loop lag, and around the lag before
    // (the previous frame's last in the first subframe, the previous
    // subframe's later on) ...
    const int lag_before = subframe == 0 ? last_lag_ : previous_lag;
    const int spread_before = subframe == 0 ? kContinuitySpread : kLaterSpread;
    for (const LagCode& code : codes) {
        if (code.lag.fraction == 0 && (near(code.lag.integer, open_loop_lag, kOpenLoopSpread) ||
                                       near(code.lag.integer, lag_before, spread_before))) {
            evaluate(code);
        }
    }
    // ... then the thirds of a sample beside the best of them.
    const int whole = Thirds(best.lag);
    for (const LagCode& code : codes) {
        if (std::abs(Thirds(code.lag) - whole) == 1) {
            evaluate(code);
        }
    }
    return best;
}

template <class Band>
int FrameEncoder<Band>::ChoosePitchGain(const double* target, const double* filtered) const {
    const double correlation = Dot(target, filtered, kSubframeLength);
    const double energy = Dot(filtered, filtered, kSubframeLength);
    int best = 0;
    double best_error = 0.0;  // error change of gain 0
    for (int i = 1; i <= max_pitch_gain_index_; ++i) {
        const double g = Band::kPitchGain[i] / 16384.0;
        const double error = g * g * energy - 2.0 * g * correlation;
        if (error < best_error) {
            best_error = error;
            best = i;
        }
    }
    return best;
}

template <class Band>
void FrameEncoder<Band>::SearchPulses(int subframe, SubframeLink link, const double* target,
                                      const double* impulse, SubframeFields& fields) const {
    // A beam search: the kPulsePaths best paths of stages so far each offer
    // their kPulsePaths best next stages, and the best of all those go on.
    struct Path {
        PulseSearch search;
        std::array<StageChoice, kMaxStages> stages;
        double reduction;
    };
    struct Extension {
        int path;
        StageChoice choice;
        double reduction;
    };
    const PulseCorrelations phi(impulse, tables_->pulse_positions);
    std::vector<Path> paths{{PulseSearch(target, impulse, phi), {}, 0.0}};
    for (int j = 0; j < stages_; ++j) {
        std::vector<Extension> extensions;
        for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
            const Path& path = paths[i];
            const int previous_stage = j > 0 ? path.stages[j - 1].gain_index : 0;
            const int first = DecodeStageGainIndex(subframe, j, 0, previous_stage, link.first_gain);
            const int count = 1 << StageGainBits(subframe, j);
            for (const StageChoice& choice : path.search.Best(j, first, count, kPulsePaths)) {
                extensions.push_back({i, choice, path.reduction + choice.reduction});
            }
        }
        const std::size_t kept = std::min<std::size_t>(kPulsePaths, extensions.size());
        std::partial_sort(
            extensions.begin(), extensions.begin() + static_cast<std::ptrdiff_t>(kept),
            extensions.end(),
            [](const Extension& a, const Extension& b) { return a.reduction > b.reduction; });
        std::vector<Path> next;
        for (std::size_t e = 0; e < kept; ++e) {
            Path extended = paths[static_cast<std::size_t>(extensions[e].path)];
            extended.search.Take(j, extensions[e].choice);
            extended.stages[j] = extensions[e].choice;
            extended.reduction = extensions[e].reduction;
            next.push_back(std::move(extended));
        }
        paths = std::move(next);
    }
    const Path& best = paths.front();
    for (int j = 0; j < stages_; ++j) {
        const int previous_stage = j > 0 ? best.stages[j - 1].gain_index : 0;
        const int first = DecodeStageGainIndex(subframe, j, 0, previous_stage, link.first_gain);
        StageFields& stage = fields.stages[j];
        stage.position_index = static_cast<uint16_t>(best.stages[j].position_index);
        stage.sign_field = static_cast<uint16_t>(best.stages[j].sign_field);
        stage.gain_index = static_cast<uint16_t>(best.stages[j].gain_index - first);
    }
}

template <class Band>
void FrameEncoder<Band>::CodeExcitation(int subframe, SubframeLink link, PitchLag lag,
                                        const ExcitationVector& adaptive, int gain_index,
                                        const double* target, const double* impulse,
                                        SubframeFields& fields) const {
    // What the scaled lag vector leaves of the target, as the decoder scales it.
    const int16_t gain = Band::kPitchGain[gain_index];
    ExcitationVector scaled = adaptive;
    ApplyPitchGain(scaled.data(), gain);
    double excitation[kSubframeLength];
    double filtered[kSubframeLength];
    std::copy(scaled.begin(), scaled.end(), excitation);
    Convolve(excitation, impulse, filtered);
    double remaining[kSubframeLength];
    for (int n = 0; n < kSubframeLength; ++n) {
        remaining[n] = target[n] - filtered[n];
    }
    // Pulses see the decoder's pitch sharpening as part of the filter.
    double sharpened[kSubframeLength];
    std::copy(impulse, impulse + kSubframeLength, sharpened);
    if (lag.integer >= 1 && lag.integer < kSubframeLength) {
        for (int n = lag.integer; n < kSubframeLength; ++n) {
            sharpened[n] += gain / 16384.0 * sharpened[n - lag.integer];
        }
    }
    fields.pitch_gain_index = static_cast<uint16_t>(gain_index);
    SearchPulses(subframe, link, remaining, sharpened, fields);
}

template <class Band>
SubframeLink FrameEncoder<Band>::EncodeSubframe(int subframe, const double* speech,
                                                const W& weighting, SubframeLink link,
                                                int open_loop_lag, SynthesisBuffer<Band>& synthesis,
                                                SubframeFields& fields) {
    const int offset = subframe * kSubframeLength;
    // The decoder's prediction coefficients for this subframe.
    const LpcVector<Band> lpc =
        SubframeLpc<Band>(state_.previous_lsf, state_.current_lsf, tables_->interp_old[subframe],
                          tables_->interp_new[subframe]);

    // Target: the weighted difference between the input and what the
    // decoder's filter rings on with from its real past output.
    double ringing[kOrder + kSubframeLength];
    for (int k = 0; k < kOrder; ++k) {
        ringing[k] = synthesis[offset + k];
    }
    const double zeros[kSubframeLength] = {};
    AllPoleFilter<kOrder>(lpc, zeros, ringing + kOrder, kSubframeLength);
    double difference[kSubframeLength];
    for (int n = 0; n < kSubframeLength; ++n) {
        difference[n] = speech[n] - ringing[kOrder + n];
    }
    double target[kSubframeLength];
    FilterMemory<kOrder> memory = error_memory_;
    ApplyWeighting(weighting, difference, target, kSubframeLength, memory);

    // Impulse response of the weighted synthesis filter: the decoder's filter
    // doubles its excitation (it scales by 8,192 against coefficients in
    // units of 4,096), then W(z).
    double unweighted[kOrder + kSubframeLength] = {};
    double pulse[kSubframeLength] = {2.0};
    AllPoleFilter<kOrder>(lpc, pulse, unweighted + kOrder, kSubframeLength);
    double impulse[kSubframeLength];
    FilterMemory<kOrder> silent;
    ApplyWeighting(weighting, unweighted + kOrder, impulse, kSubframeLength, silent);

    // Lag and pitch gain.
    ExcitationVector adaptive;
    const LagCode lag = SearchLag(subframe, link.lag, open_loop_lag, target, impulse, adaptive);
    double filtered[kSubframeLength];
    double excitation[kSubframeLength];
    std::copy(adaptive.begin(), adaptive.end(), excitation);
    Convolve(excitation, impulse, filtered);
    fields.lag_index = static_cast<uint16_t>(lag.index);

    CodeExcitation(subframe, link, lag.lag, adaptive, ChoosePitchGain(target, filtered), target,
                   impulse, fields);

    // Synthesise as the decoder does and carry the weighted error on.
    const SubframeLink next =
        SynthesiseSubframe<Band>(fields, subframe, stages_, link, *tables_, state_, synthesis);
    for (int n = 0; n < kSubframeLength; ++n) {
        difference[n] = speech[n] - synthesis[kOrder + offset + n];
    }
    double weighted_error[kSubframeLength];
    ApplyWeighting(weighting, difference, weighted_error, kSubframeLength, error_memory_);
    return next;
}

template <class Band>
std::array<uint16_t, Band::kOrder> FrameEncoder<Band>::ChooseLsfIndices(LsfVector<Band>& target) {
    // A spectrum so sharp that the decoder's coefficients would wrap is
    // flattened towards evenly spaced LSF values until it fits; speech never
    // needs this, pure tones at full scale might.
    const LsfVector<Band> flat = FlatLsf<Band>();
    for (int attempt = 0;; ++attempt) {
        const auto indices = QuantiseLsf<Band>(target, state_.lsf_predictor);
        LsfVector<Band> memory = state_.lsf_predictor;
        const LsfVector<Band> decoded = DecodeLsf<Band>(indices, memory);
        if (attempt == kFlatteningSteps ||
            SubframesFitDecoder<Band>(state_.previous_lsf, decoded, tables_->interp_old,
                                      tables_->interp_new)) {
            return indices;
        }
        for (int k = 0; k < kOrder; ++k) {
            target[k] = static_cast<int16_t>((target[k] + flat[k]) / 2);
        }
    }
}

template <class Band>
FrameFields<Band> FrameEncoder<Band>::Encode(const double* speech) {
    LsfVector<Band> target = AnalyseLsf(speech);
    FrameFields<Band> fields{};
    fields.lsf_index = ChooseLsfIndices(target);

    std::array<W, Band::kSubframes> weighting;
    for (int s = 0; s < Band::kSubframes; ++s) {
        weighting[s] = MakeWeighting<kOrder>(
            SubframeLpc<Band>(previous_target_, target, tables_->interp_old[s],
                              tables_->interp_new[s]),
            EncoderTuning<Band>::kWeightingZeros, EncoderTuning<Band>::kWeightingPoles);
    }
    const int open_loop_lag = WeighSpeechForPitch(speech, weighting);

    scratch_ = state_.excitation;
    SynthesisBuffer<Band> synthesis;
    BeginFrame<Band>(fields.lsf_index, state_, synthesis);
    SubframeLink link;
    for (int s = 0; s < Band::kSubframes; ++s) {
        link = EncodeSubframe(s, speech + s * kSubframeLength, weighting[s], link, open_loop_lag,
                              synthesis, fields.subframes[s]);
        // The next subframe's lag vectors read this subframe as decoded.
        std::copy(state_.excitation.begin(), state_.excitation.end(), scratch_.begin());
    }
    EndFrame<Band>(synthesis, state_);
    previous_target_ = target;
    last_lag_ = link.lag;
    return fields;
}

template class FrameEncoder<NarrowBand>;
template class FrameEncoder<WideBand>;

}  // namespace vp::speech
