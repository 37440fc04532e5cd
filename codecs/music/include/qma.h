/* qma: the "Music SP" decoder library. 32-byte music frames in, 128 signed
 * 16-bit PCM samples out per frame. One process-wide decoder state.
 *
 * QMA_DECINIT(256) starts a stream (any other length is refused and leaves
 * the decoder refusing to decode; returns 1 when accepted, 0 when refused).
 * QMA_DECODER decodes the whole frames among `words` 16-bit words at `src`
 * into `dst` and stores frames x 128 in *count (0 before a successful
 * initialisation or when there is no whole frame; at most 255 frames a call).
 * `dst` must have room for 128 samples per frame. Returns *count. */
#ifndef VOICEPARLEX_QMA_H
#define VOICEPARLEX_QMA_H

#ifdef __cplusplus
extern "C" {
#endif

int QMA_DECINIT(int length);
int QMA_DECODER(const unsigned char* src, short words, short* dst, short* count);

#ifdef __cplusplus
}
#endif

#endif
