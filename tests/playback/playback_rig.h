// A player without a window: the player's behaviour on a hand-pumped clock,
// a recording sound device, a scripted prompter and a view that remembers
// what was shown. Recordings are made in a private temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/manual_message_queue.h"
#include "platform/prompter.h"
#include "playback/player_controller.h"
#include "playback/recording_wave_sink.h"
#include "speech/qsb.h"
#include "speech/voka_dec.h"

namespace vp::playback::testing {

// A folder of its own per test (the tests run in parallel).
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vp-playback-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Pseudo-random coded bytes: the decoders take any bit pattern as frames.
inline std::vector<std::uint8_t> CodedBytes(std::size_t count, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> RecordingBytes(int mode, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes(8 + data.size());
    std::copy_n("KXQDAR", 6, bytes.begin());
    bytes[6] = static_cast<std::uint8_t>(mode);
    std::copy(data.begin(), data.end(), bytes.begin() + 8);
    return bytes;
}

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A little-endian number of `size` bytes at `at`.
inline std::uint32_t Le(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

// The samples of a canonical 44-byte-header WAV file.
inline std::vector<std::int16_t> WavSamples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(Le(bytes, at, 2)));
    }
    return samples;
}

// The wave output's gain: in single precision, limited to +-32750, truncated.
inline std::int16_t WithGain(short sample, float gain) {
    const float v = static_cast<float>(sample) * gain;
    return static_cast<std::int16_t>(v > 32750.0f ? 32750.0f : v < -32750.0f ? -32750.0f : v);
}

// What the speech decoder makes of `data` from `offset` on, fed in blocks of
// `blockBytes`, through the wave output at `gain`.
inline std::vector<std::int16_t> ReferenceSamples(int mode, const std::vector<std::uint8_t>& data,
                                                  std::size_t blockBytes, std::size_t offset = 0,
                                                  float gain = 1.0f) {
    std::vector<std::int16_t> all;
    std::vector<short> block(10'000);
    void* handle = nullptr;
    if (mode == 1) {
        QSB_DECINIT(2);
    } else {
        handle = SSP_DECINIT(mode == 5 ? 6 : 2, nullptr);
    }
    for (std::size_t at = offset; at < data.size(); at += blockBytes) {
        const int n = static_cast<int>(std::min(blockBytes, data.size() - at));
        short count = 0;
        if (mode == 1) {
            QSB_DECODER(data.data() + at, n, block.data(), &count);
        } else {
            SSP_DECODER(data.data() + at, n, block.data(), &count, handle);
        }
        for (int i = 0; i < count; ++i) {
            all.push_back(WithGain(block[static_cast<std::size_t>(i)], gain));
        }
    }
    if (mode == 1) {
        QSB_DECEXIT();
    } else {
        SSP_DECEXIT(handle);
    }
    return all;
}

class FakeView : public PlayerView {
  public:
    void setButtonEnabled(PlayerButton button, bool enabled) override { buttons[button] = enabled; }
    void setPauseLabel(const std::string& text) override { pauseLabel = text; }
    void setFileName(const std::string& text) override { fileName = text; }
    void setTimeText(const std::string& text) override {
        timeText = text;
        timeTexts.push_back(text);
    }
    void setStatusText(const std::string& text) override { status = text; }
    void setPositionSlider(int percent) override {
        slider = percent;
        sliderMoves.push_back(percent);
    }
    bool positionSliderHasFocus() const override { return sliderHeld; }
    void focusVolumeSlider() override { sliderHeld = false; }
    void closeWindow() override {
        ++closed;
        if (onClose) {
            onClose();
        }
    }
    void playbackEnded() override { ++ended; }

    bool enabled(PlayerButton button) const { return buttons.at(button); }

    std::map<PlayerButton, bool> buttons{
        {PlayerButton::Play, true}, {PlayerButton::Pause, true}, {PlayerButton::Stop, true}};
    std::string pauseLabel, fileName, timeText, status;
    std::vector<std::string> timeTexts;
    std::vector<int> sliderMoves;
    int slider = -1;
    bool sliderHeld = false;
    int closed = 0;
    int ended = 0;
    std::function<void()> onClose;
};

// The window thread of the tests: it waits for the worker between clock
// steps, so every run is the same.
class PlayerRig {
  public:
    explicit PlayerRig(const DecoderEntryPoints& decoders = LinkedDecoders())
        : decoders_(decoders) {}

    std::filesystem::path makeRecording(const std::string& name,
                                        const std::vector<std::uint8_t>& bytes) {
        const auto path = folder.path() / name;
        WriteFile(path, bytes);
        return path;
    }

    PlayerController& openPlayer(const std::filesystem::path& path,
                                 std::optional<std::string> title = {}) {
        player = std::make_unique<PlayerController>(view, prompter, queue, sink, path,
                                                    std::move(title), decoders_);
        player->open();
        settle();
        return *player;
    }

    void settle() {
        if (player) {
            player->settleWorker();
        }
    }

    // Moves the clock `ms` forward, one millisecond at a time.
    void run(std::int64_t ms) {
        for (std::int64_t i = 0; i < ms; ++i) {
            settle();
            queue.advance(1);
        }
        settle();
    }

    // Runs until the playback has finished; false if it has not after `maxMs`.
    bool runUntilFinished(std::int64_t maxMs = 60'000) {
        for (std::int64_t i = 0; i < maxMs && player->hasPlayback(); ++i) {
            run(1);
        }
        return !player->hasPlayback();
    }

    TempFolder folder;
    ManualMessageQueue queue;
    ScriptedPrompter prompter;
    RecordingWaveSink sink{queue};
    FakeView view;
    std::unique_ptr<PlayerController> player;

  private:
    const DecoderEntryPoints& decoders_;
};

}  // namespace vp::playback::testing
