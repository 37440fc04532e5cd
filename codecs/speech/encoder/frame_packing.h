// Writing one frame's fields in transmission order: the mirror image of
// ReadFrameFields, most significant bit first.
#pragma once

#include <cstdint>
#include <vector>

#include "frame_fields.h"

namespace vp::speech {

// Appends fields to a byte vector, most significant bit first; the first bit
// of a byte is its bit 7. The last byte is completed with zero bits by
// Flush().
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    // Writes the low `width` bits (1..16) of `value`.
    void Write(unsigned value, int width) {
        for (int b = width - 1; b >= 0; --b) {
            cache_ = static_cast<uint8_t>((cache_ << 1) | ((value >> b) & 1u));
            if (++cached_bits_ == 8) {
                bytes_.push_back(cache_);
                cache_ = 0;
                cached_bits_ = 0;
            }
        }
    }

    void Flush() {
        if (cached_bits_ > 0) {
            Write(0, 8 - cached_bits_);
        }
    }

  private:
    std::vector<uint8_t>& bytes_;
    uint8_t cache_ = 0;
    int cached_bits_ = 0;
};

template <class Band>
void WriteFrameFields(const FrameFields<Band>& fields, int stages, BitWriter& writer) {
    for (int j = 0; j < Band::kOrder; ++j) {
        writer.Write(fields.lsf_index[j], Band::kLsfBits[j]);
    }
    for (int s = 0; s < Band::kSubframes; ++s) {
        const SubframeFields& sub = fields.subframes[s];
        writer.Write(sub.lag_index, s == 0 ? Band::kFirstLagBits : Band::kLaterLagBits);
        writer.Write(sub.pitch_gain_index, Band::kPitchGainBits);
        for (int j = 0; j < stages; ++j) {
            const StageFields& stage = sub.stages[j];
            writer.Write(stage.position_index, kPositionIndexBits);
            writer.Write(stage.sign_field, kSignFieldBits);
            writer.Write(stage.gain_index, StageGainBits(s, j));
        }
    }
}

}  // namespace vp::speech
