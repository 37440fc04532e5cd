/*
 * Each override logs the request in calls, applies any failure injection and then hands over to
 * ClockedWaveSink, which does the timed playing; each written buffer is stamped with the queue's
 * clock.
 */
#include "playback/recording_wave_sink.h"

namespace vp::playback {

bool RecordingWaveSink::open(int sampleRate, DoneNotice onDone) {
    calls.push_back("open " + std::to_string(sampleRate));
    // A refused open is still logged but left out of openedRates; each refusal uses up one of
    // refuseOpens.
    if (refuseOpens > 0) {
        --refuseOpens;
        return false;
    }
    openedRates.push_back(sampleRate);
    return ClockedWaveSink::open(sampleRate, std::move(onDone));
}

bool RecordingWaveSink::write(int bufferIndex, std::span<const std::int16_t> samples) {
    if (refuseWrites || !isOpen()) {
        calls.push_back("refused write");
        return false;
    }
    // Checked before the base write queues the buffer again, so it counts an index reused before
    // its done notice.
    if (isQueued(bufferIndex)) {
        ++overwrittenWhileQueued;
    }
    written.push_back({bufferIndex, clock_.nowMs(), {samples.begin(), samples.end()}});
    return ClockedWaveSink::write(bufferIndex, samples);
}

void RecordingWaveSink::pause() {
    calls.push_back("pause");
    ClockedWaveSink::pause();
}

void RecordingWaveSink::restart() {
    calls.push_back("restart");
    ClockedWaveSink::restart();
}

void RecordingWaveSink::reset() {
    calls.push_back("reset");
    // Counted before the base reset drops the queue.
    droppedAtReset += queuedBuffers();
    ClockedWaveSink::reset();
}

bool RecordingWaveSink::close() {
    calls.push_back("close");
    return ClockedWaveSink::close();
}

std::vector<std::int16_t> RecordingWaveSink::allSamples() const {
    std::vector<std::int16_t> all;
    for (const Written& block : written) {
        all.insert(all.end(), block.samples.begin(), block.samples.end());
    }
    return all;
}

}  // namespace vp::playback
