/*
 * Implements stream decoding for both bands. ResetDecoder fixes the stage count, frame size and
 * tables. DecodeStream pushes bytes through the frame stream, whose callback runs once per
 * completed frame to read its fields, synthesise it and append its samples. The static assertions
 * ensure that a frame of the largest stage count fits the stream's frame buffer.
 */
#include "speech_decoder.h"

#include <algorithm>

#include "frame_synthesis.h"

namespace vp::speech {

static_assert(FrameBits<NarrowBand>(kMaxStages) <=
              FrameStream<NarrowBand::kPendingCapacity>::kMaxFrameBits);
static_assert(FrameBits<WideBand>(kMaxStages) <=
              FrameStream<WideBand::kPendingCapacity>::kMaxFrameBits);

template <class Band>
void ResetDecoder(SpeechDecoder<Band>& decoder, int stages, const GeneratedTables<Band>& tables) {
    // Stages are clamped before FrameBits, so the frame size and the field reader agree on the
    // same count.
    decoder.stages = ClampStages(stages);
    decoder.frame_bits = FrameBits<Band>(decoder.stages);
    decoder.tables = &tables;
    decoder.stream.Reset(decoder.frame_bits);
    decoder.fields = {};
    decoder.synthesis.Reset();
}

template <class Band>
int DecodeStream(SpeechDecoder<Band>& decoder, const uint8_t* input, int length, int16_t* output) {
    int16_t* next = output;
    decoder.stream.Feed(input, length, [&](const uint8_t* frame, int bit_position) {
        BitReader reader(frame, bit_position);
        ReadFrameFields<Band>(reader, decoder.stages, decoder.fields);
        SynthesiseFrame<Band>(decoder.fields, decoder.stages, *decoder.tables, decoder.synthesis);
        if (output != nullptr) {
            next =
                std::copy(decoder.synthesis.output.begin(), decoder.synthesis.output.end(), next);
        }
    });
    // With a null output, next never moves, so the count is 0.
    return static_cast<int>(next - output);
}

template void ResetDecoder<NarrowBand>(SpeechDecoder<NarrowBand>&, int,
                                       const GeneratedTables<NarrowBand>&);
template void ResetDecoder<WideBand>(SpeechDecoder<WideBand>&, int,
                                     const GeneratedTables<WideBand>&);
template int DecodeStream<NarrowBand>(SpeechDecoder<NarrowBand>&, const uint8_t*, int, int16_t*);
template int DecodeStream<WideBand>(SpeechDecoder<WideBand>&, const uint8_t*, int, int16_t*);

}  // namespace vp::speech
