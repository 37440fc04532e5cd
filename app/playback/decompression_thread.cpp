/*
 * Decodes one playback on its own thread. initDecoder picks the decoder from the request's mode
 * and initialises it on the caller's thread. start launches run, which takes one turn per block
 * from the handoff, decodes the request's bytes into the PCM block and hands them back, until a
 * turn finds the stop flag. It then releases the decoder and reports finish, and join waits for
 * the thread.
 */
#include "playback/decompression_thread.h"

#include "playback/playback_modes.h"

namespace vp::playback {

CDecompressionThread::CDecompressionThread(DecodeRequest& request, PcmBlock& pcm,
                                           WorkerHandoff& handoff,
                                           const DecoderEntryPoints& decoders)
    : request_(request), pcm_(pcm), handoff_(handoff), decoders_(decoders) {}

CDecompressionThread::~CDecompressionThread() {
    join();
}

void CDecompressionThread::initDecoder() {
    exitFlag_ = 0;
    byteCount_ = 0;
    sampleCount_ = 128;
    const PlaybackMode* row = FindPlaybackMode(request_.mode);
    // An unknown mode gets no decoder: there is no init or exit call, and every block decodes to
    // zero samples.
    decoder_ = row != nullptr ? row->decoder : DecoderKind::None;
    switch (decoder_) {
        case DecoderKind::SpeechNarrow:
            decoders_.qsbInit(row->stages);
            break;
        case DecoderKind::SpeechWide:
            instance_ = decoders_.sspInit(row->stages, &frameBits_);
            break;
        case DecoderKind::MusicLp:
            decoders_.qmbInit(row->initLength);
            break;
        case DecoderKind::MusicSp:
            decoders_.qmaInit(row->initLength);
            break;
        case DecoderKind::None:
            break;
    }
}

void CDecompressionThread::start() {
    // The thread uses this object's references, so the destructor joins it before they go.
    thread_ = std::thread([this] { run(); });
}

void CDecompressionThread::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CDecompressionThread::run() {
    // A first turn that already carries the stop flag ends the worker before any block is decoded.
    handoff_.waitForTurn();
    while (exitFlag_ == 0) {
        if (request_.stopFlag != 0) {
            exitFlag_ = 1;
            break;
        }
        decodeBlock();
        handoff_.handBack();
    }
    exitDecoder();
    handoff_.finish();
}

void CDecompressionThread::decodeBlock() {
    byteCount_ = request_.byteCount;
    const unsigned char* data = request_.data;
    short* samples = pcm_.samples.data();
    short count = 0;
    switch (decoder_) {
        case DecoderKind::SpeechNarrow:
            decoders_.qsbDecode(data, byteCount_, samples, &count);
            break;
        case DecoderKind::SpeechWide:
            decoders_.sspDecode(data, byteCount_, samples, &count, instance_);
            break;
        case DecoderKind::MusicLp:
            // The music decoders take a count of 16-bit words: a 720-byte block is 360 words, and
            // an odd last byte is left out of the count.
            decoders_.qmbDecode(data, static_cast<short>(byteCount_ / 2), samples, &count);
            break;
        case DecoderKind::MusicSp:
            decoders_.qmaDecode(data, static_cast<short>(byteCount_ / 2), samples, &count);
            break;
        case DecoderKind::None:
            break;
    }
    // A count outside the block (no decoder of ours gives one) plays nothing.
    if (count < 0 || static_cast<std::size_t>(count) > kPcmBlockSamples) {
        count = 0;
    }
    sampleCount_ = count;
    pcm_.sampleCount = static_cast<std::uint16_t>(count);
}

void CDecompressionThread::exitDecoder() {
    switch (decoder_) {
        case DecoderKind::SpeechNarrow:
            decoders_.qsbExit();
            break;
        case DecoderKind::SpeechWide:
            decoders_.sspExit(instance_);
            instance_ = nullptr;
            break;
        case DecoderKind::MusicLp:
        case DecoderKind::MusicSp:
        case DecoderKind::None:
            break;  // the music decoders have no exit call
    }
}

}  // namespace vp::playback
