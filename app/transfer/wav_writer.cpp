/*
 * Builds 16-bit mono PCM WAV bytes and writes them through a StagedFile. open writes a header with
 * zero sizes, write appends little-endian samples and counts their bytes, and finish patches the
 * RIFF size and data size at offsets 4 and 40 before committing the file under its name.
 */
#include "wav_writer.h"

namespace vp::transfer {
namespace {

// More data than this would overflow the RIFF size field, 36 + dataBytes.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;  // the RIFF size field is 32 bits

void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::array<std::uint8_t, kWavHeaderSize> WavHeader(int sampleRate, std::uint32_t dataBytes) {
    std::array<std::uint8_t, kWavHeaderSize> h{'R', 'I', 'F', 'F', 0,   0,   0,   0,
                                               'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    Put32(&h[4], 36 + dataBytes);
    Put32(&h[16], 16);  // format chunk size
    Put16(&h[20], 1);   // PCM
    Put16(&h[22], 1);   // mono
    Put32(&h[24], rate);
    // The byte rate is the sample rate times 2, for one 2-byte sample per frame; e.g. 8000 Hz
    // gives 16000.
    Put32(&h[28], rate * 2);  // bytes per second
    Put16(&h[32], 2);         // bytes per sample frame
    Put16(&h[34], 16);        // bits per sample
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    Put32(&h[40], dataBytes);
    return h;
}

std::vector<std::uint8_t> WavSampleBytes(std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    }
    return bytes;
}

bool WavWriter::open(const std::filesystem::path& path, int sampleRate) {
    dataBytes_ = 0;
    return file_.create(path) && file_.write(WavHeader(sampleRate, 0));
}

bool WavWriter::write(std::span<const std::int16_t> samples) {
    const std::vector<std::uint8_t> bytes = WavSampleBytes(samples);
    dataBytes_ += bytes.size();
    // dataBytes_ grows before the test, so once the limit is passed this write and every later one
    // fail without writing.
    return dataBytes_ <= kMaxDataBytes && file_.write(bytes);
}

bool WavWriter::finish() {
    // Only the two size fields are taken from this fresh header; the rate of 0 given here is never
    // written.
    const auto sizes = WavHeader(0, static_cast<std::uint32_t>(dataBytes_));
    return file_.writeAt(4, std::span(sizes).subspan(4, 4)) &&
           file_.writeAt(40, std::span(sizes).subspan(40, 4)) && file_.commit();
}

}  // namespace vp::transfer
