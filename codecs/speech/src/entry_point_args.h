// How the C entry points of both libraries read their arguments.
#pragma once

#include <cstdint>

namespace vp::speech {

// Only the low 16 bits of the length argument count, as a signed value. A
// negative value, or bytes without a pointer, count as no bytes at all.
inline int CodedLength(const unsigned char* source, int length) {
    const auto low = static_cast<int16_t>(length);
    return source != nullptr && low > 0 ? low : 0;
}

// Stores the sample count as the 16-bit value the interface carries.
inline void StoreSampleCount(short* count, int samples) {
    if (count != nullptr) {
        *count = static_cast<short>(samples);
    }
}

}  // namespace vp::speech
