// Objective quality of coded speech against its input, for the encoder's
// tests and benchmark.
//
// Two measures that fail differently:
//  - segmental SNR follows the waveform match, which is what analysis by
//    synthesis optimises; a broken lag, gain or pulse search drops it at once;
//  - the critical-band spectral distance follows the short-time spectrum as
//    the ear resolves it (energies in bands one Bark wide), which is what the
//    LSF vector and the gains code; it catches a wrong envelope or level even
//    where the waveform match is poor by design. (A distance between raw FFT
//    bins would mostly measure the bins' random fine structure: two noises of
//    one spectrum already differ by about 8 dB per bin.)
// Both are taken over 20 ms frames where the input is active (within 40 dB
// of its loudest frame), so that pauses neither flatter nor spoil them.
#pragma once

#include <cstdint>
#include <span>

namespace vp::speech {

struct SpeechQuality {
    // Mean over active frames of 10 log10(input energy / error energy), each
    // frame's value held within -10..35 dB (the usual limits, so that a few
    // near-perfect or near-silent frames cannot dominate).
    double segmental_snr_db = 0.0;
    // Mean over active frames of the RMS difference, in dB, between the
    // critical-band energies of input and output (Hann window, DC left out);
    // each frame's bands are floored 50 dB below its strongest band.
    double band_distance_db = 0.0;
    int active_frames = 0;
};

// Compares `decoded` with `reference` sample by sample (decoded sample n
// belongs to input sample n); only the common length counts.
SpeechQuality MeasureSpeechQuality(std::span<const int16_t> reference,
                                   std::span<const int16_t> decoded, int sample_rate);

}  // namespace vp::speech
