// Feeds arbitrary bytes to the music decoders. The first byte picks the
// library and whether to start a new stream (sometimes with a wrong transform
// length); the rest is the coded data, in a buffer of exactly its size, and
// the output buffer has room for exactly the whole frames it holds, so any
// read or write beyond them is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qma.h"
#include "qmb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t control = data[0];
    const bool useQmb = (control & 1) != 0;
    const int wordsPerFrame = useQmb ? 14 : 16;
    auto* init = useQmb ? QMB_DECINIT : QMA_DECINIT;
    auto* decode = useQmb ? QMB_DECODER : QMA_DECODER;

    if ((control & 2) != 0) {
        init((control & 4) != 0 ? 256 + (control >> 3) : 256);
    }
    const std::vector<std::uint8_t> coded(data + 1, data + size);
    const std::size_t words = coded.size() / 2 > 32767 ? 32767 : coded.size() / 2;
    std::size_t frames = words / static_cast<std::size_t>(wordsPerFrame);
    if (frames > 255) {
        frames = 255;
    }
    std::vector<short> samples(frames * 128);
    short count = 0;
    decode(coded.data(), static_cast<short>(words), samples.data(), &count);
    if (count < 0 || static_cast<std::size_t>(count) > samples.size()) {
        __builtin_trap();
    }
    return 0;
}
