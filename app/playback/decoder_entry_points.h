// The entry points of the four decoder libraries, as the decode worker calls
// them. The program binds them at load time (linked by import); tests may
// hand the worker a table of their own to watch which thread calls what.
#pragma once

namespace vp::playback {

struct DecoderEntryPoints {
    // qsb, "Speech LP": one process-wide decoder.
    void (*qsbInit)(short stages);
    int (*qsbDecode)(const unsigned char* src, int length, short* dst, short* count);
    void (*qsbExit)();
    // voka_dec, "Speech SP" and "Speech HQ": an instance per init.
    void* (*sspInit)(short stages, short* frameBits);
    int (*sspDecode)(const unsigned char* src, int length, short* dst, short* count, void* handle);
    void (*sspExit)(void* handle);
    // qmb, "Music LP", and qma, "Music SP": no exit call.
    int (*qmbInit)(int length);
    int (*qmbDecode)(const unsigned char* src, short words, short* dst, short* count);
    int (*qmaInit)(int length);
    int (*qmaDecode)(const unsigned char* src, short words, short* dst, short* count);
};

// The entry points of the libraries the program is linked against.
const DecoderEntryPoints& LinkedDecoders();

}  // namespace vp::playback
