// The unpacked fields of one speech frame and the layout they are read in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "band_config.h"
#include "bit_reader.h"

namespace vp::speech {

// One pulse stage: which group of four positions, their four signs (most
// significant bit for the first position) and the coded gain.
struct StageFields {
    uint16_t position_index = 0;
    uint16_t sign_field = 0;
    uint16_t gain_index = 0;
};

struct SubframeFields {
    uint16_t lag_index = 0;
    uint16_t pitch_gain_index = 0;
    std::array<StageFields, kMaxStages> stages{};
};

template <class Band>
struct FrameFields {
    std::array<uint16_t, Band::kOrder> lsf_index{};
    std::array<SubframeFields, Band::kSubframes> subframes{};
};

// The stage count at initialisation is a 16-bit argument; the frame has room
// for 1..kMaxStages stages, and a count outside that range is brought to the
// nearest end so that every call still yields a well-formed decoder.
constexpr int ClampStages(int stages) {
    return std::clamp(stages, 1, kMaxStages);
}

// Width of a stage's gain field by subframe and stage.
constexpr int StageGainBits(int subframe, int stage) {
    if (stage > 0) {
        return kStageGainBits;
    }
    return subframe == 0 ? kFirstGainBits : kLaterFirstGainBits;
}

// Frame size in bits: the sum of the field widths of the layout below.
template <class Band>
constexpr int FrameBits(int stages) {
    int bits = 0;
    for (int width : Band::kLsfBits) {
        bits += width;
    }
    for (int s = 0; s < Band::kSubframes; ++s) {
        bits += (s == 0 ? Band::kFirstLagBits : Band::kLaterLagBits) + Band::kPitchGainBits;
        for (int j = 0; j < stages; ++j) {
            bits += kPositionIndexBits + kSignFieldBits + StageGainBits(s, j);
        }
    }
    return bits;
}

// Reads one frame's fields in transmission order: the LSF indices, then per
// subframe the lag, the pitch gain and, per stage, position, signs and gain.
template <class Band>
void ReadFrameFields(BitReader& reader, int stages, FrameFields<Band>& fields) {
    for (int j = 0; j < Band::kOrder; ++j) {
        fields.lsf_index[j] = static_cast<uint16_t>(reader.Read(Band::kLsfBits[j]));
    }
    for (int s = 0; s < Band::kSubframes; ++s) {
        SubframeFields& sub = fields.subframes[s];
        sub.lag_index =
            static_cast<uint16_t>(reader.Read(s == 0 ? Band::kFirstLagBits : Band::kLaterLagBits));
        sub.pitch_gain_index = static_cast<uint16_t>(reader.Read(Band::kPitchGainBits));
        for (int j = 0; j < stages; ++j) {
            StageFields& stage = sub.stages[j];
            stage.position_index = static_cast<uint16_t>(reader.Read(kPositionIndexBits));
            stage.sign_field = static_cast<uint16_t>(reader.Read(kSignFieldBits));
            stage.gain_index = static_cast<uint16_t>(reader.Read(StageGainBits(s, j)));
        }
    }
}

}  // namespace vp::speech
