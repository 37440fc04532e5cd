// The decoder context: one coded stream from its first byte to its last.
// libqsb keeps one in static storage, libvoka_dec one per handle.
#pragma once

#include <cstdint>

#include "frame_fields.h"
#include "frame_stream.h"
#include "generated_tables.h"
#include "synthesis_state.h"

namespace vp::speech {

template <class Band>
struct SpeechDecoder {
    int stages = 1;
    int frame_bits = FrameBits<Band>(1);
    const GeneratedTables<Band>* tables = nullptr;
    FrameStream<Band::kPendingCapacity> stream;
    FrameFields<Band> fields;
    SynthesisState<Band> synthesis;
};

// Prepares `decoder` for a new stream with `stages` pulse stages (brought into
// 1..kMaxStages) over `tables`, which must outlive it.
template <class Band>
void ResetDecoder(SpeechDecoder<Band>& decoder, int stages, const GeneratedTables<Band>& tables);

// Feeds `length` bytes and writes the samples of every frame they complete to
// `output`, which needs room for all of them. Returns the number of samples
// written. With a null `output` the frames are still decoded, so that the
// stream and the synthesis state stay in step, but their samples are dropped.
template <class Band>
int DecodeStream(SpeechDecoder<Band>& decoder, const uint8_t* input, int length, int16_t* output);

}  // namespace vp::speech
