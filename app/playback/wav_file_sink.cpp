#include "playback/wav_file_sink.h"

#include <array>
#include <limits>
#include <vector>

namespace vp::playback {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

WavFileSink::~WavFileSink() {
    close();
}

bool WavFileSink::open(int sampleRate, DoneNotice onDone) {
    close();
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
        healthy_ = false;
        return false;
    }
    rate_ = sampleRate;
    dataBytes_ = 0;
    onDone_ = std::move(onDone);
    healthy_ = writeHeader();
    return healthy_;
}

bool WavFileSink::write(int bufferIndex, std::span<const std::int16_t> samples) {
    if (file_ == nullptr) {
        return false;
    }
    const std::size_t bytes = samples.size() * 2;
    if (bytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes - dataBytes_) {
        healthy_ = false;  // a WAV file cannot hold more
        return false;
    }
    // WAV data is little-endian whatever the host.
    std::vector<std::uint8_t> le(bytes);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        PutLe(&le[2 * i], static_cast<std::uint16_t>(samples[i]), 2);
    }
    if (std::fwrite(le.data(), 1, le.size(), file_) != le.size()) {
        healthy_ = false;
        return false;
    }
    dataBytes_ += static_cast<std::uint32_t>(bytes);
    if (onDone_) {
        onDone_(bufferIndex);
    }
    return true;
}

bool WavFileSink::close() {
    if (file_ == nullptr) {
        return true;
    }
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && writeHeader();
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    onDone_ = nullptr;
    healthy_ = healthy_ && ok;
    return ok;
}

bool WavFileSink::writeHeader() {
    std::array<std::uint8_t, kHeaderBytes> header{};
    const auto rate = static_cast<std::uint32_t>(rate_);
    std::copy_n("RIFF", 4, header.begin());
    PutLe(&header[4], kHeaderBytes - 8 + dataBytes_, 4);
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    PutLe(&header[16], 16, 4);        // format chunk size
    PutLe(&header[20], 1, 2);         // PCM
    PutLe(&header[22], 1, 2);         // one channel
    PutLe(&header[24], rate, 4);      // samples per second
    PutLe(&header[28], rate * 2, 4);  // bytes per second
    PutLe(&header[32], 2, 2);         // block alignment
    PutLe(&header[34], 16, 2);        // bits per sample
    std::copy_n("data", 4, header.begin() + 36);
    PutLe(&header[40], dataBytes_, 4);
    return std::fwrite(header.data(), 1, header.size(), file_) == header.size();
}

}  // namespace vp::playback
