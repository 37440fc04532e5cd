// libqsb: the narrow-band speech decoder for "Speech LP" recordings.
//
// 10th-order prediction, 160 samples a frame; the player runs it with 2 pulse
// stages (12-byte frames) and plays the output at 8,000 samples per second.
// The library keeps one process-wide decoder, so one stream at a time.
#pragma once

#include "speech/speech_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Resets the process-wide decoder for a new stream with `stages` pulse stages a
// subframe (1..10; values outside are brought to the nearest end).
VP_SPEECH_EXPORT void QSB_DECINIT(short stages);

// Feeds `length` coded bytes (only the low 16 bits of `length` count; a
// negative 16-bit value, or a null `src`, counts as no bytes), writes the
// samples of every frame completed to `dst` and their number to `*count`.
// Bytes of an incomplete frame are kept for the next call. `dst` needs room
// for (kept bytes + length) * 8 / frame bits frames of 160 samples; the count
// is a 16-bit value, so a call should complete at most 32,767 samples (the
// player's 180-byte blocks give 2,400). With a null `dst` the frames are still
// decoded, keeping the stream in step, but their samples are dropped and the
// count is 0. The result carries no meaning (it repeats the count).
VP_SPEECH_EXPORT int QSB_DECODER(const unsigned char* src, int length, short* dst, short* count);

// Ends the stream. Decode calls after it produce nothing until the next init.
VP_SPEECH_EXPORT void QSB_DECEXIT(void);

#ifdef __cplusplus
}
#endif
