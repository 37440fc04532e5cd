// CDecompressionThread: the decode worker of one playback.
//
// The window thread creates it, initialises the mode's decoder (on the window
// thread, before the worker first runs) and then gives it one turn per block:
// the worker decodes the request's block into the PCM block, hands it back and
// waits for its next turn. When it finds the stop flag set it releases the
// decoder and finishes. Only the worker calls the decoders after their init.
#pragma once

#include <cstdint>
#include <thread>

#include "playback/decode_request.h"
#include "playback/decoder_entry_points.h"
#include "playback/playback_modes.h"
#include "playback/worker_handoff.h"

namespace vp::playback {

class CDecompressionThread {
  public:
    CDecompressionThread(DecodeRequest& request, PcmBlock& pcm, WorkerHandoff& handoff,
                         const DecoderEntryPoints& decoders);
    ~CDecompressionThread();  // joins a worker that is still running

    CDecompressionThread(const CDecompressionThread&) = delete;
    CDecompressionThread& operator=(const CDecompressionThread&) = delete;

    // Window thread, before start(): resets the counters and runs the mode's
    // decoder initialisation.
    void initDecoder();
    // Starts the worker thread, waiting for its first turn.
    void start();
    // Window thread, after the handoff reported Finished.
    void join();

  private:
    void run();
    void decodeBlock();
    void exitDecoder();

    DecodeRequest& request_;
    PcmBlock& pcm_;
    WorkerHandoff& handoff_;
    const DecoderEntryPoints& decoders_;
    std::thread thread_;

    int exitFlag_ = 0;
    std::int16_t sampleCount_ = 128;           // the last decode call's count
    std::uint16_t byteCount_ = 0;              // the last block's byte count
    std::int16_t frameBits_ = 0;               // reported by the wide-band init
    void* instance_ = nullptr;                 // the voka_dec instance
    DecoderKind decoder_ = DecoderKind::None;  // the request's mode's decoder, set by initDecoder
};

}  // namespace vp::playback
