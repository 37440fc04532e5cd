// Feeds the speech decoders arbitrary input through their C entry points.
//
// Input layout: byte 0 picks the library (bit 0) and the stage count (bits
// 1-4, 0..15, so counts outside 1..10 are tried too); byte 1 seeds the cut of
// the rest into calls; the rest is the coded stream. Every call gets an output
// buffer exactly as large as the frames it can complete, so any write past
// what the interface promises is caught by the sanitizers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "speech/qsb.h"
#include "speech/voka_dec.h"

namespace {

int FrameBits(bool wide, int stages) {
    stages = std::clamp(stages, 1, 10);
    return wide ? 40 + 48 * stages + 56 : 24 + 24 * stages + 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool wide = (data[0] & 1u) != 0;
    const auto stages = static_cast<short>((data[0] >> 1) & 0x0Fu);
    uint32_t cut = data[1] * 2654435761u + 1u;
    const uint8_t* stream = data + 2;
    const size_t length = std::min<size_t>(size - 2, 32767);

    const int frame_bits = FrameBits(wide, stages);
    const int frame_samples = wide ? 320 : 160;
    void* handle = nullptr;
    if (wide) {
        handle = SSP_DECINIT(stages, nullptr);
    } else {
        QSB_DECINIT(stages);
    }
    size_t at = 0;
    long bits_held = 0;
    while (at < length) {
        cut = cut * 1664525u + 1013904223u;
        const size_t piece = std::min<size_t>((cut >> 24) % 200, length - at);
        const long available = bits_held + 8 * static_cast<long>(piece);
        const long frames = available / frame_bits;
        std::vector<short> out(static_cast<size_t>(frames * frame_samples));
        short count = 0;
        if (wide) {
            SSP_DECODER(stream + at, static_cast<int>(piece), out.data(), &count, handle);
        } else {
            QSB_DECODER(stream + at, static_cast<int>(piece), out.data(), &count);
        }
        if (count != frames * frame_samples) {
            __builtin_trap();
        }
        bits_held = available - frames * frame_bits;
        at += piece;
    }
    if (wide) {
        SSP_DECEXIT(handle);
    } else {
        QSB_DECEXIT();
    }
    return 0;
}
