/*
 * Builds the table of the linked libraries' functions once, on first call, and hands every caller
 * that same table.
 */
#include "playback/decoder_entry_points.h"

#include "qma.h"
#include "qmb.h"
#include "speech/qsb.h"
#include "speech/voka_dec.h"

namespace vp::playback {

const DecoderEntryPoints& LinkedDecoders() {
    static const DecoderEntryPoints linked{
        QSB_DECINIT, QSB_DECODER, QSB_DECEXIT, SSP_DECINIT, SSP_DECODER,
        SSP_DECEXIT, QMB_DECINIT, QMB_DECODER, QMA_DECINIT, QMA_DECODER,
    };
    return linked;
}

}  // namespace vp::playback
