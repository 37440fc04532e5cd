// Feeds the speech encoder arbitrary PCM and checks what it promises: the
// decoder libraries reproduce the encoder's own reconstruction bit for bit,
// and the stream never takes the decoder outside the ranges the format
// defines (LSF values inside the cosine table, lags within the first
// subframe's code range, no reads in the excitation's zero margins, no
// coefficient wrap).
//
// Input layout: byte 0 picks the mode (0..2) and byte 1 the size of the
// pieces the samples are fed in; the rest are little-endian 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "encoder_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    using vp::speech::SpeechMode;
    const SpeechMode mode = vp::speech::test::kAllModes[data[0] % 3];
    const std::size_t piece = 1 + data[1] * 8u;
    std::vector<int16_t> samples((size - 2) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
    }

    vp::speech::SpeechEncoder encoder(mode);
    std::vector<uint8_t> stream;
    std::vector<int16_t> expected;
    for (std::size_t at = 0; at < samples.size(); at += piece) {
        const std::size_t count = std::min(piece, samples.size() - at);
        encoder.Encode(std::span(samples).subspan(at, count), stream, &expected);
    }
    encoder.Finish(stream, &expected);

    if (vp::speech::test::DecodeWithLibrary(mode, stream) != expected) {
        std::abort();
    }
    const vp::speech::test::RangeReport report = vp::speech::test::CheckRanges(mode, stream);
    if (report.pcm != expected || report.lsf_out_of_table != 0 || report.lag_below_one != 0 ||
        report.lag_outside_code_range != 0 || report.reads_in_margins != 0 ||
        report.lpc_wrapped != 0) {
        std::abort();
    }
    return 0;
}
