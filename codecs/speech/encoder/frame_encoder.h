// Coding one frame by analysis by synthesis against the decoder's exact state.
//
// The encoder carries the decoder's own synthesis state and advances it with
// the decoder's own steps (BeginFrame, SynthesiseSubframe, EndFrame), so after
// every frame it holds bit for bit what a decoder of the stream holds. Each
// subframe's fields are chosen against that state:
//
//   1. the LSF vector from an LPC analysis, quantised through the decoder's
//      prediction and stabilisation (lsf_quantiser.h);
//   2. per subframe, the target: the weighted input less the ringing of the
//      decoder's synthesis filter from its real past output;
//   3. the lag, searched in thirds of a sample on the excitation vectors the
//      decoder's adaptive codebook builds from its real history;
//   4. the pitch gain from the filtered lag vector;
//   5. the pulse stages, searched a stage at a time on what is left of the
//      target, with the pitch sharpening in the impulse response and the gain
//      indices restricted to what the differential coding can express
//      (pulse_search.h);
//   6. the subframe is then synthesised exactly as the decoder will, and the
//      weighted error it leaves carries into the next subframe's target.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "encoder_tuning.h"
#include "frame_fields.h"
#include "frame_synthesis.h"
#include "generated_tables.h"
#include "pitch_lag.h"
#include "synthesis_state.h"
#include "weighting_filter.h"

namespace vp::speech {

template <class Band>
class FrameEncoder {
  public:
    static constexpr int kOrder = Band::kOrder;
    static constexpr int kFrame = Band::kFrameLength;
    static constexpr int kLookahead = AnalysisWindowPlacement<Band>::kLookahead;
    // The lags the encoder uses: the range of the first subframe's code. The
    // relative codes of later subframes can reach beyond it (and, chained in
    // the wide band, below 1); the encoder never goes there.
    static constexpr int kMinLag = LagReach<Band>::MinAbsolute();
    static constexpr int kMaxLag = LagReach<Band>::MaxAbsolute();

    // `stages` pulse stages a subframe (1..kMaxStages); `tables` must
    // outlive the encoder.
    FrameEncoder(int stages, const GeneratedTables<Band>& tables);

    // Codes the frame whose samples are speech[0..kFrame), reading the
    // lookahead up to speech[kFrame + kLookahead - 1]. Afterwards state()
    // holds the decoder's state after this frame, its samples in output.
    FrameFields<Band> Encode(const double* speech);

    const SynthesisState<Band>& state() const { return state_; }

  private:
    using W = Weighting<kOrder>;
    using ExcitationVector = std::array<int16_t, kSubframeLength>;
    struct LagCode {
        int index;
        PitchLag lag;
    };

    LsfVector<Band> AnalyseLsf(const double* speech) const;
    std::array<uint16_t, Band::kOrder> ChooseLsfIndices(LsfVector<Band>& target);
    int WeighSpeechForPitch(const double* speech, const std::array<W, Band::kSubframes>& weighting);
    SubframeLink EncodeSubframe(int subframe, const double* speech, const W& weighting,
                                SubframeLink link, int open_loop_lag,
                                SynthesisBuffer<Band>& synthesis, SubframeFields& fields);
    LagCode SearchLag(int subframe, int previous_lag, int open_loop_lag, const double* target,
                      const double* impulse, ExcitationVector& vector) const;
    void AdaptiveVector(int subframe, PitchLag lag, ExcitationVector& vector) const;
    int ChoosePitchGain(const double* target, const double* filtered) const;
    void SearchPulses(int subframe, SubframeLink link, const double* target, const double* impulse,
                      SubframeFields& fields) const;
    // The pitch gain `gain_index` on the lag vector, then the pulses for
    // what that leaves of the target.
    void CodeExcitation(int subframe, SubframeLink link, PitchLag lag,
                        const ExcitationVector& adaptive, int gain_index, const double* target,
                        const double* impulse, SubframeFields& fields) const;

    int stages_;
    const GeneratedTables<Band>* tables_;
    SynthesisState<Band> state_;
    std::vector<double> window_;
    std::vector<LagCode> absolute_codes_;
    int max_pitch_gain_index_ = 0;

    // The analysed (unquantised) LSF vector of the previous frame: the
    // weighting filter interpolates like the decoder, but between these.
    LsfVector<Band> previous_target_ = Band::kLsfMean;
    // The weighted coding error (input less the decoder's output) so far.
    FilterMemory<kOrder> error_memory_;
    // The weighted input, for the open-loop pitch: history then the frame.
    FilterMemory<kOrder> speech_memory_;
    std::vector<double> weighted_speech_;
    int last_lag_ = kMinLag;
    // Scratch copy of the excitation sequence for building lag vectors.
    mutable std::array<int16_t, ExcitationLayout<Band>::kSize> scratch_{};
};

}  // namespace vp::speech
