// The C entry points of libvoka_dec ("Speech SP" and "Speech HQ").
//
// Every initialisation allocates an independent decoder and hands it back as
// the handle; the generated tables are built in (wideband_generated_tables.cpp)
// and shared by all instances. When no memory can be had the handle is null,
// and a null handle makes the decode call produce nothing and the exit call do
// nothing, so a caller that does not check still runs safely.
#include <new>

#include "entry_point_args.h"
#include "generated_tables.h"
#include "speech/voka_dec.h"
#include "speech_decoder.h"

namespace {

using WideBandDecoder = vp::speech::SpeechDecoder<vp::speech::WideBand>;

}  // namespace

extern "C" {

void* SSP_DECINIT(short stages, short* frameBits) {
    auto* decoder = new (std::nothrow) WideBandDecoder;
    if (decoder != nullptr) {
        vp::speech::ResetDecoder(*decoder, stages, vp::speech::kWideBandGeneratedTables);
    }
    if (frameBits != nullptr) {
        const int bits =
            vp::speech::FrameBits<vp::speech::WideBand>(vp::speech::ClampStages(stages));
        *frameBits = static_cast<short>(bits);
    }
    return decoder;
}

int SSP_DECODER(const unsigned char* src, int length, short* dst, short* count, void* handle) {
    int samples = 0;
    if (handle != nullptr) {
        samples = vp::speech::DecodeStream(*static_cast<WideBandDecoder*>(handle), src,
                                           vp::speech::CodedLength(src, length), dst);
    }
    vp::speech::StoreSampleCount(count, samples);
    return samples;
}

void SSP_DECEXIT(void* handle) {
    delete static_cast<WideBandDecoder*>(handle);
}

}  // extern "C"
