/*
 * Writes the playback to a WAV file: open writes a header with a zero data length, each write
 * appends little-endian samples and reports the buffer done at once, and close seeks back to
 * rewrite the header with the final byte count.
 */
#include "playback/wav_file_sink.h"

#include <limits>
#include <vector>

#include "transfer/wav_writer.h"

namespace vp::playback {

WavFileSink::~WavFileSink() {
    close();
}

bool WavFileSink::open(int sampleRate, DoneNotice onDone) {
    // Closing first finishes any earlier file; the new open then truncates the same path.
    close();
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
        healthy_ = false;
        return false;
    }
    rate_ = sampleRate;
    dataBytes_ = 0;
    onDone_ = std::move(onDone);
    // A header with dataBytes_ at 0 reserves its space until close rewrites it.
    healthy_ = writeHeader();
    return healthy_;
}

bool WavFileSink::write(int bufferIndex, std::span<const std::int16_t> samples) {
    if (file_ == nullptr) {
        return false;
    }
    const std::size_t bytes = samples.size() * 2;
    // Compared by subtraction so that nothing wraps: with 10 bytes left under the 32-bit limit, a
    // 12-byte write is refused and nothing is written.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - transfer::kWavHeaderSize - dataBytes_) {
        healthy_ = false;  // a WAV file cannot hold more
        return false;
    }
    const std::vector<std::uint8_t> le = transfer::WavSampleBytes(samples);
    if (std::fwrite(le.data(), 1, le.size(), file_) != le.size()) {
        healthy_ = false;
        return false;
    }
    dataBytes_ += static_cast<std::uint32_t>(bytes);
    // Done is reported inside write, on the caller's thread.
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
    // fclose runs even when the header rewrite failed; either failure makes close return false.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    onDone_ = nullptr;
    healthy_ = healthy_ && ok;
    return ok;
}

bool WavFileSink::writeHeader() {
    const auto header = transfer::WavHeader(rate_, dataBytes_);
    return std::fwrite(header.data(), 1, header.size(), file_) == header.size();
}

}  // namespace vp::playback
