// Sampling-rate conversion of a mono stream, by libsoxr (its high-quality
// setting: linear phase, the pass band kept to 91% of the lower Nyquist
// frequency, aliasing 125 dB down). Equal rates pass samples through.
#pragma once

#include <span>
#include <vector>

struct soxr;

namespace vp::transfer {

class Resampler {
  public:
    Resampler(double input_rate, double output_rate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // False when libsoxr refused the rates.
    bool ok() const { return passthrough_ || soxr_ != nullptr; }

    // Takes the next input samples and appends the output they give.
    void Process(std::span<const float> input, std::vector<float>& output);
    // Ends the input and appends the output still held.
    void Flush(std::vector<float>& output);

  private:
    soxr* soxr_ = nullptr;
    bool passthrough_ = false;
    double ratio_ = 1.0;
};

}  // namespace vp::transfer
