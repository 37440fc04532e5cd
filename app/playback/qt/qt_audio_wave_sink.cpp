#include "playback/qt/qt_audio_wave_sink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>
#include <cstring>

namespace vp::playback {
namespace {

constexpr int kPollMs = 10;
// The output's own buffer: long enough to ride out a busy moment, short
// enough that pause and stop are heard at once.
constexpr int kOutputBufferMs = 200;
// Sound written but not processed for this many polls while the output has
// drained our stream: a start threshold not reached by a short recording.
constexpr int kStalledPolls = 10;

}  // namespace

void QtAudioWaveSink::SampleStream::append(const char* data, qint64 bytes) {
    // Drop what was read before growing, so the stream stays small.
    if (readAt_ > 0 && readAt_ == bytes_.size()) {
        bytes_.clear();
        readAt_ = 0;
    }
    bytes_.append(data, bytes);
    Q_EMIT readyRead();
}

void QtAudioWaveSink::SampleStream::clear() {
    bytes_.clear();
    readAt_ = 0;
}

qint64 QtAudioWaveSink::SampleStream::bytesAvailable() const {
    return bytes_.size() - readAt_ + QIODevice::bytesAvailable();
}

qint64 QtAudioWaveSink::SampleStream::readData(char* data, qint64 maxSize) {
    const qint64 count = std::min(maxSize, static_cast<qint64>(bytes_.size()) - readAt_);
    if (count <= 0) {
        return 0;
    }
    std::memcpy(data, bytes_.constData() + readAt_, static_cast<std::size_t>(count));
    readAt_ += count;
    if (readAt_ > (1 << 20)) {
        bytes_.remove(0, readAt_);
        readAt_ = 0;
    }
    return count;
}

QtAudioWaveSink::QtAudioWaveSink() {
    poll_.setInterval(kPollMs);
    QObject::connect(&poll_, &QTimer::timeout, [this] { reportPlayedBuffers(); });
}

QtAudioWaveSink::~QtAudioWaveSink() {
    close();
}

bool QtAudioWaveSink::open(int sampleRate, DoneNotice onDone) {
    close();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        return false;
    }
    output_ = std::make_unique<QAudioSink>(device, format);
    output_->setBufferSize(static_cast<qsizetype>(sampleRate) * 2 * kOutputBufferMs / 1000);
    stream_.clear();
    stream_.open(QIODevice::ReadOnly);
    output_->start(&stream_);
    if (output_->error() != QAudio::NoError || output_->state() == QAudio::StoppedState) {
        output_.reset();
        stream_.close();
        return false;
    }
    rate_ = sampleRate;
    writtenSamples_ = 0;
    lastProcessedUs_ = -1;
    stalledPolls_ = 0;
    paused_ = false;
    held_ = false;
    onDone_ = std::move(onDone);
    poll_.start();
    return true;
}

bool QtAudioWaveSink::write(int bufferIndex, std::span<const std::int16_t> samples) {
    if (!output_ || output_->error() == QAudio::FatalError) {
        return false;
    }
    if (paused_ && !held_) {
        holdOutput();
    }
    writtenSamples_ += static_cast<qint64>(samples.size());
    queued_.push_back({bufferIndex, writtenSamples_});
    stream_.append(reinterpret_cast<const char*>(samples.data()),
                   static_cast<qint64>(samples.size_bytes()));
    return true;
}

// The output is held only while it has sound to hold: resuming an output
// that has nothing yet makes it start at once and run dry, and the sound
// that arrives next would then be cut at its start.
void QtAudioWaveSink::pause() {
    if (output_ && !paused_) {
        paused_ = true;
        if (writtenSamples_ > 0) {
            holdOutput();
        }
    }
}

void QtAudioWaveSink::restart() {
    if (output_ && paused_) {
        paused_ = false;
        if (held_) {
            output_->resume();
            held_ = false;
        }
    }
}

void QtAudioWaveSink::holdOutput() {
    output_->suspend();
    held_ = true;
}

void QtAudioWaveSink::reset() {
    if (output_) {
        output_->reset();
    }
    stream_.clear();
    queued_.clear();
}

bool QtAudioWaveSink::close() {
    poll_.stop();
    if (output_) {
        output_->stop();
        output_.reset();
    }
    stream_.close();
    stream_.clear();
    queued_.clear();
    onDone_ = nullptr;
    return true;
}

void QtAudioWaveSink::reportPlayedBuffers() {
    if (!output_ || paused_) {
        return;
    }
    const qint64 processedUs = output_->processedUSecs();
    const qint64 played = processedUs * rate_ / 1'000'000;
    while (!queued_.empty() && queued_.front().endSample <= played) {
        const int bufferIndex = queued_.front().bufferIndex;
        queued_.pop_front();
        if (onDone_) {
            onDone_(bufferIndex);
        }
    }
    // An output that has taken all our samples but does not start playing
    // them (a short recording below its start threshold) is started by hand.
    if (!queued_.empty() && stream_.bytesAvailable() == 0 && processedUs == lastProcessedUs_) {
        if (++stalledPolls_ >= kStalledPolls) {
            output_->suspend();
            output_->resume();
            stalledPolls_ = 0;
        }
    } else {
        stalledPolls_ = 0;
    }
    lastProcessedUs_ = processedUs;
}

}  // namespace vp::playback
