#include "frame_parser.h"

namespace vp::music {

namespace {

constexpr int kScaleIndexBits = 5;
constexpr int kClass3IndexBits = 6;

}  // namespace

unsigned FrameBitReader::read(int count) {
    // A field of at most 8 bits lies within two consecutive bytes. The second
    // byte is only fetched when the field reaches into it, so the last field
    // of a frame never reads past the frame's end.
    const int byteIndex = position_ >> 3;
    const int bitOffset = position_ & 7;
    unsigned window = static_cast<unsigned>(frame_[byteIndex]) << 8;
    if (bitOffset + count > 8) {
        window |= frame_[byteIndex + 1];
    }
    position_ += count;
    return (window >> (16 - bitOffset - count)) & ((1U << count) - 1U);
}

BandClasses AllocateBands(const MusicParams& params, const std::array<int, kBands>& scaleIndex) {
    BandClasses classes;
    classes.fill(1);
    std::array<bool, kBands> ranked{};
    for (int rank = 0; rank < params.boostCount; ++rank) {
        // The highest remaining scale index; the strict comparison keeps the
        // lowest band among equals.
        int best = -1;
        for (int b = 0; b < kBands; ++b) {
            if (!ranked[b] && (best < 0 || scaleIndex[b] > scaleIndex[best])) {
                best = b;
            }
        }
        ranked[best] = true;
        classes[best] += params.boostTable[rank] / 8;
    }
    return classes;
}

namespace {

void FillBand(const Codebooks& codebooks, int bandClass, FrameBitReader& reader, Word16* lines) {
    switch (bandClass) {
        case 1: {
            const Codebook8Row& row = codebooks.codebook8[reader.read(8)];
            for (int k = 0; k < 8; ++k) {
                lines[k] = row[k];
            }
            break;
        }
        case 2:
            for (int half = 0; half < 2; ++half) {
                const Codebook4Row& row = codebooks.codebook4[reader.read(8)];
                for (int k = 0; k < 4; ++k) {
                    lines[4 * half + k] = row[k];
                }
            }
            break;
        default:
            for (int pair = 0; pair < 4; ++pair) {
                const Codebook2Row& row = Codebook2[reader.read(kClass3IndexBits)];
                lines[2 * pair] = row[0];
                lines[2 * pair + 1] = row[1];
            }
            break;
    }
}

}  // namespace

void ParseFrame(const MusicParams& params, const Codebooks& codebooks, const std::uint8_t* frame,
                ParsedFrame& parsed) {
    FrameBitReader reader(frame);
    std::array<int, kBands> scaleIndex;
    for (int b = 0; b < kBands; ++b) {
        scaleIndex[b] = static_cast<int>(reader.read(kScaleIndexBits));
        parsed.s[b] = ScaleTable[scaleIndex[b]];
    }
    const BandClasses classes = AllocateBands(params, scaleIndex);
    for (int b = 0; b < kBands; ++b) {
        FillBand(codebooks, classes[b], reader, &parsed.v[b * kLinesPerBand]);
    }
}

}  // namespace vp::music
