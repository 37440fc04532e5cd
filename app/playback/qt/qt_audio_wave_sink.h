// The sound device for users: the system's default audio output through Qt
// Multimedia (PulseAudio or PipeWire on Linux), 16-bit mono at the rate of
// the open.
//
// Queued buffers are appended to a sample stream that the QAudioSink pulls
// from. A buffer is done once the output reports that much sound processed
// (played, less the device's latency), which a 10 ms poll checks on the
// owner's thread. All calls come from the thread that created the sink.
#pragma once

#include <QAudioSink>
#include <QByteArray>
#include <QIODevice>
#include <QTimer>
#include <deque>
#include <memory>

#include "playback/wave_sink.h"

namespace vp::playback {

class QtAudioWaveSink : public WaveSink {
  public:
    QtAudioWaveSink();
    ~QtAudioWaveSink() override;

    bool open(int sampleRate, DoneNotice onDone) override;
    bool write(int bufferIndex, std::span<const std::int16_t> samples) override;
    void pause() override;
    void restart() override;
    void reset() override;
    bool close() override;

  private:
    // The samples queued and not yet pulled by the output; never at its end,
    // since more may come.
    class SampleStream : public QIODevice {
      public:
        void append(const char* data, qint64 bytes);
        void clear();
        bool isSequential() const override { return true; }
        bool atEnd() const override { return false; }
        qint64 bytesAvailable() const override;

      protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(const char*, qint64) override { return -1; }

      private:
        QByteArray bytes_;
        qint64 readAt_ = 0;
    };

    struct Queued {
        int bufferIndex;
        qint64 endSample;  // samples written up to the end of this buffer
    };

    void holdOutput();
    void reportPlayedBuffers();

    std::unique_ptr<QAudioSink> output_;
    SampleStream stream_;
    QTimer poll_;
    std::deque<Queued> queued_;
    qint64 writtenSamples_ = 0;
    qint64 lastProcessedUs_ = -1;
    int stalledPolls_ = 0;
    int rate_ = 0;
    bool paused_ = false;
    bool held_ = false;  // the output is suspended
    DoneNotice onDone_;
};

}  // namespace vp::playback
