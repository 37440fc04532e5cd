// The two C entry points of one build of the music decoder. The same file is
// compiled into libqma.so ("Music SP") and, with QM_LIBRARY_QMB defined, into
// libqmb.so ("Music LP"); only these two symbols leave the library.
#include "codebook_file.h"
#include "music_decoder.h"
#include "music_params.h"

#if defined(QM_LIBRARY_QMB)
#include "qmb.h"
#define QM_DECINIT QMB_DECINIT
#define QM_DECODER QMB_DECODER
#define QM_PARAMS vp::music::kMusicLp
#else
#include "qma.h"
#define QM_DECINIT QMA_DECINIT
#define QM_DECODER QMA_DECODER
#define QM_PARAMS vp::music::kMusicSp
#endif

#define QM_EXPORT __attribute__((visibility("default")))

namespace {

// The library's one decoder, shared by the whole process.
vp::music::MusicDecoder g_decoder;

}  // namespace

extern "C" QM_EXPORT int QM_DECINIT(int length) {
    // Any address inside this library tells where the library lives.
    const auto& codebooks = vp::music::LibraryCodebooks(&g_decoder);
    return vp::music::InitialiseMusicDecoder(g_decoder, length, codebooks) ? 1 : 0;
}

extern "C" QM_EXPORT int QM_DECODER(const unsigned char* src, short words, short* dst,
                                    short* count) {
    if (count == nullptr) {
        return 0;
    }
    const int samples = vp::music::DecodeMusicFrames(g_decoder, QM_PARAMS, src, words, dst);
    *count = static_cast<short>(samples);
    return samples;
}
