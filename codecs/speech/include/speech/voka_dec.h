// libvoka_dec: the wide-band speech decoder for "Speech SP" (2 pulse stages,
// 24-byte frames) and "Speech HQ" (6 stages, 48-byte frames) recordings.
//
// 16th-order prediction, 320 samples a frame, played at 16,000 samples per
// second. Every init call creates an independent instance.
#pragma once

#include "speech/speech_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Creates a decoder for a stream with `stages` pulse stages a subframe (1..10;
// values outside are brought to the nearest end) and stores the frame size in
// bits through `frameBits` (when not null). Returns the instance handle, or
// null when no memory could be had.
VP_SPEECH_EXPORT void* SSP_DECINIT(short stages, short* frameBits);

// As QSB_DECODER, on the instance `handle`, with frames of 320 samples (the
// player's 720-byte blocks give 9,600 or 4,800). A null handle produces
// nothing.
VP_SPEECH_EXPORT int SSP_DECODER(const unsigned char* src, int length, short* dst, short* count,
                                 void* handle);

// Releases the instance; a null handle is ignored.
VP_SPEECH_EXPORT void SSP_DECEXIT(void* handle);

#ifdef __cplusplus
}
#endif
