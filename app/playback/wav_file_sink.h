// A sound device that writes what it is given to a WAV file (16-bit mono PCM
// at the rate of the open) instead of playing it. Each buffer is done as soon
// as it is written, so a playback runs as fast as the player feeds it. The
// file is created at open and completed at close; a later open starts it anew.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "playback/wave_sink.h"

namespace vp::playback {

class WavFileSink : public WaveSink {
  public:
    explicit WavFileSink(std::filesystem::path path) : path_(std::move(path)) {}
    ~WavFileSink() override;

    bool open(int sampleRate, DoneNotice onDone) override;
    bool write(int bufferIndex, std::span<const std::int16_t> samples) override;
    void pause() override {}
    void restart() override {}
    void reset() override {}
    bool close() override;

    // False once a write to the file failed (the disk is full, ...).
    bool healthy() const { return healthy_; }

  private:
    bool writeHeader();

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    DoneNotice onDone_;
    int rate_ = 0;
    std::uint32_t dataBytes_ = 0;
    bool healthy_ = true;
};

}  // namespace vp::playback
