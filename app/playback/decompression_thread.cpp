#include "playback/decompression_thread.h"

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
    switch (request_.mode) {
        case 1:
            decoders_.qsbInit(2);
            break;
        case 2:
            instance_ = decoders_.sspInit(2, &frameBits_);
            break;
        case 5:
            instance_ = decoders_.sspInit(6, &frameBits_);
            break;
        case 3:
            decoders_.qmbInit(256);
            break;
        case 4:
            decoders_.qmaInit(256);
            break;
        default:
            break;
    }
}

void CDecompressionThread::start() {
    thread_ = std::thread([this] { run(); });
}

void CDecompressionThread::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CDecompressionThread::run() {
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
    switch (request_.mode) {
        case 1:
            decoders_.qsbDecode(data, byteCount_, samples, &count);
            break;
        case 2:
        case 5:
            decoders_.sspDecode(data, byteCount_, samples, &count, instance_);
            break;
        case 3:
            decoders_.qmbDecode(data, static_cast<short>(byteCount_ / 2), samples, &count);
            break;
        case 4:
            decoders_.qmaDecode(data, static_cast<short>(byteCount_ / 2), samples, &count);
            break;
        default:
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
    switch (request_.mode) {
        case 1:
            decoders_.qsbExit();
            break;
        case 2:
        case 5:
            decoders_.sspExit(instance_);
            instance_ = nullptr;
            break;
        default:
            break;  // the music decoders have no exit call
    }
}

}  // namespace vp::playback
