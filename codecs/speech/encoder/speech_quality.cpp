/*
 * Scores decoded speech against its reference with two per-frame measures, averaged over the
 * frames where the reference is active. MeasureSpeechQuality cuts both signals into 20 ms frames
 * and computes the band edges once. It finds the loudest reference frame to set the activity
 * threshold. For each active frame it accumulates a clamped SNR and an RMS distance between the
 * Bark-band energies that BandEnergiesDb returns for input and output. Fft, BarkBandEdges and
 * Energy serve only this path.
 */
#include "speech_quality.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace vp::speech {

namespace {

constexpr double kActiveRangeDb = 40.0;
constexpr double kMinSnrDb = -10.0;
constexpr double kMaxSnrDb = 35.0;
constexpr double kSpectrumFloorDb = 50.0;
// Frames quieter than this (RMS about 3) are never active, whatever the
// loudest frame is.
constexpr double kMinActiveEnergyPerSample = 10.0;

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    // Bit-reversal permutation: j runs through the bit-reversed values of i, and each pair is
    // swapped once (only when i < j) so the butterflies below can work in place.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(x[i], x[j]);
        }
    }
    // Butterfly stages of doubling length; w steps through the length-th roots of unity, so the
    // transform has no normalisation.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = x[start + k];
                const std::complex<double> b = x[start + k + length / 2] * w;
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

// Critical bands of the spectrum: edges one Bark apart (Traunmueller's
// formula), each band at least one FFT bin wide. Returns the first bin of each
// band and, last, one past the top bin.
std::vector<std::size_t> BarkBandEdges(int sample_rate, std::size_t fft_size) {
    const std::size_t bins = fft_size / 2 + 1;
    const double hz_per_bin = static_cast<double>(sample_rate) / static_cast<double>(fft_size);
    auto bark = [](double hz) { return 26.81 * hz / (1960.0 + hz) - 0.53; };
    std::vector<std::size_t> edges{1};  // bin 0 (DC) is left out
    // next is the first whole Bark above bin 1. At 8,000 samples/s and 256 bins, bin 1 (31.25 Hz)
    // is at -0.11 Bark, so next is 0, and bin 2 (62.5 Hz, 0.30 Bark) already opens band 1.
    double next = std::floor(bark(hz_per_bin)) + 1.0;
    // At most one edge is pushed per bin, so bands never come out empty, even where one bin spans
    // several Bark.
    for (std::size_t k = 2; k < bins; ++k) {
        if (bark(static_cast<double>(k) * hz_per_bin) >= next) {
            edges.push_back(k);
            next += 1.0;
        }
    }
    edges.push_back(bins);
    return edges;
}

// Energies in dB of the critical bands of a Hann-windowed frame, floored
// kSpectrumFloorDb below the strongest band.
std::vector<double> BandEnergiesDb(const int16_t* frame, int length, std::size_t fft_size,
                                   const std::vector<std::size_t>& edges) {
    // Samples from length up to fft_size stay zero, so the frame is zero-padded to the
    // power-of-two size.
    std::vector<std::complex<double>> x(fft_size);
    for (int n = 0; n < length; ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) / length);
        x[static_cast<std::size_t>(n)] = frame[n] * hann;
    }
    Fft(x);
    std::vector<double> bands(edges.size() - 1, 0.0);
    double peak = 0.0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        for (std::size_t k = edges[b]; k < edges[b + 1]; ++k) {
            bands[b] += std::norm(x[k]);
        }
        peak = std::max(peak, bands[b]);
    }
    // The 1e-3 lower bound keeps log10 finite when every band is zero: a silent frame then reads
    // -30 dB in every band.
    const double floor = std::max(peak * std::pow(10.0, -kSpectrumFloorDb / 10.0), 1e-3);
    for (double& energy : bands) {
        energy = 10.0 * std::log10(std::max(energy, floor));
    }
    return bands;
}

// Plain sum of squares, not divided by n; the threshold below is scaled by the frame length to
// match.
double Energy(const int16_t* x, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += static_cast<double>(x[i]) * x[i];
    }
    return sum;
}

}  // namespace

SpeechQuality MeasureSpeechQuality(std::span<const int16_t> reference,
                                   std::span<const int16_t> decoded, int sample_rate) {
    // 20 ms frames: 160 samples at 8,000/s, 320 at 16,000/s; the max keeps the frame at least one
    // sample for rates below 50.
    const int frame = std::max(1, sample_rate / 50);
    // A trailing partial frame is ignored.
    const int frames = static_cast<int>(std::min(reference.size(), decoded.size())) / frame;
    // Smallest power of two not below the frame: 160 gives 256, 320 gives 512.
    std::size_t fft_size = 1;
    while (fft_size < static_cast<std::size_t>(frame)) {
        fft_size <<= 1;
    }

    const std::vector<std::size_t> edges = BarkBandEdges(sample_rate, fft_size);

    double loudest = 0.0;
    for (int f = 0; f < frames; ++f) {
        loudest = std::max(loudest, Energy(reference.data() + f * frame, frame));
    }
    // Active means within 40 dB of the loudest frame (energy at least loudest / 10,000), but never
    // below 10 per sample: 1,600 for a 160-sample frame.
    const double threshold = std::max(loudest * std::pow(10.0, -kActiveRangeDb / 10.0),
                                      kMinActiveEnergyPerSample * frame);

    SpeechQuality quality;
    double snr_sum = 0.0;
    double distance_sum = 0.0;
    for (int f = 0; f < frames; ++f) {
        const int16_t* in = reference.data() + f * frame;
        const int16_t* out = decoded.data() + f * frame;
        const double energy = Energy(in, frame);
        // If no frame is active, the returned measures stay 0 with active_frames 0.
        if (energy < threshold) {
            continue;
        }
        double error = 0.0;
        for (int n = 0; n < frame; ++n) {
            const double e = static_cast<double>(in[n]) - out[n];
            error += e * e;
        }
        // An exact match has no error energy and scores the top of the range.
        const double snr = error > 0.0 ? 10.0 * std::log10(energy / error) : kMaxSnrDb;
        snr_sum += std::clamp(snr, kMinSnrDb, kMaxSnrDb);

        const std::vector<double> a = BandEnergiesDb(in, frame, fft_size, edges);
        const std::vector<double> b = BandEnergiesDb(out, frame, fft_size, edges);
        double squares = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            squares += (a[k] - b[k]) * (a[k] - b[k]);
        }
        // Each frame contributes its RMS over bands, so frames with a different band count would
        // weigh the same.
        distance_sum += std::sqrt(squares / static_cast<double>(a.size()));
        ++quality.active_frames;
    }
    if (quality.active_frames > 0) {
        quality.segmental_snr_db = snr_sum / quality.active_frames;
        quality.band_distance_db = distance_sum / quality.active_frames;
    }
    return quality;
}

}  // namespace vp::speech
