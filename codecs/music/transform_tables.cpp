/*
 * Builds the inverse transform's fixed-point tables (sine window, pre- and post-rotation factors
 * and band starts), each computed in double precision from constants first rounded to float, then
 * truncated toward zero into Word16.
 */
#include "transform_tables.h"

#include <cmath>

namespace vp::music {

namespace {

// π as the single-precision constant the tables were made with (0x40490FDB).
constexpr float kPiSingle = 3.14159274F;

// 32768/√2 rounded to single precision: the window's peak.
constexpr double kWindowScale = 23170.474609375;

Word16 TruncateToWord16(double value) {
    // Truncation, not rounding: 32766.7 gives 32766 and -0.9 gives 0.
    return static_cast<Word16>(std::trunc(value));
}

void ComputeWindow(TransformTables& tables) {
    // The step is rounded to float before use, so every sine sees the single-precision step.
    const float step = static_cast<float>(double{kPiSingle} / kTransformLength);
    for (int i = 0; i < kLines; ++i) {
        tables.Window[i] = TruncateToWord16(std::sin((i + 0.5) * double{step}) * kWindowScale);
    }
}

void ComputeRotations(TransformTables& tables) {
    const double q = 1.0 / (kTransformLength / 2);
    // Both the scale √q and the angle step g are rounded to float, like the window's step.
    const float r = static_cast<float>(std::sqrt(q));
    const float g = static_cast<float>(-double{kPiSingle} * q);
    const double amplitude = double{r} * 32767;
    for (int i = 0; i < kLines / 2; ++i) {
        const double theta = (i + 0.25) * double{g};
        tables.PreCos[i] = TruncateToWord16(std::cos(theta) * 32767);
        tables.PreSin[i] = TruncateToWord16(std::sin(theta) * 32767);
        const double phi = i * double{g};
        tables.PostCos[i] = TruncateToWord16(amplitude * std::cos(phi));
        tables.PostSin[i] = TruncateToWord16(amplitude * std::sin(phi));
    }
}

}  // namespace

void ComputeTransformTables(TransformTables& tables) {
    ComputeWindow(tables);
    ComputeRotations(tables);
    for (int b = 0; b < kBands; ++b) {
        tables.BandStart[b] = static_cast<Word16>(b * kLinesPerBand);
    }
}

}  // namespace vp::music
