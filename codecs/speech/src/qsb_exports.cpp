// The C entry points of libqsb ("Speech LP").
//
// The library has one decoder for the whole process, kept with its generated
// tables in static storage: initialisation cannot run out of memory, a second
// initialisation simply starts the stream afresh, and nothing leaks. Until the
// first initialisation, and again after the exit call, decode calls produce no
// samples and keep nothing; an exit call without initialisation does nothing.
#include "speech/qsb.h"

#include "entry_point_args.h"
#include "generated_tables.h"
#include "speech_decoder.h"

namespace {

using vp::speech::NarrowBand;

struct ProcessDecoder {
    vp::speech::GeneratedTables<NarrowBand> tables;
    vp::speech::SpeechDecoder<NarrowBand> decoder;
    bool ready = false;
};

ProcessDecoder g_process_decoder;

}  // namespace

extern "C" {

void QSB_DECINIT(short stages) {
    vp::speech::BuildGeneratedTables(g_process_decoder.tables);
    vp::speech::ResetDecoder(g_process_decoder.decoder, stages, g_process_decoder.tables);
    g_process_decoder.ready = true;
}

int QSB_DECODER(const unsigned char* src, int length, short* dst, short* count) {
    int samples = 0;
    if (g_process_decoder.ready) {
        samples = vp::speech::DecodeStream(g_process_decoder.decoder, src,
                                           vp::speech::CodedLength(src, length), dst);
    }
    vp::speech::StoreSampleCount(count, samples);
    return samples;
}

void QSB_DECEXIT(void) {
    g_process_decoder.ready = false;
}

}  // extern "C"
