/*
 * Parses a RIFF/WAVE header and then streams its sample frames as mono floats. Open checks the
 * 12-byte RIFF header, walks the chunks up to the data chunk using the fields of the last format
 * chunk seen, leaves the stream at the first sample byte, and then validates the encoding.
 * ReadMono reads whole frames into buffer_, converts each sample with Sample and averages the
 * channels. frames_left_ keeps reading inside the data chunk.
 */
#include "wav_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vp::transfer {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// More channels than any real file carries; a larger count is damage.
constexpr int kMaxChannels = 64;
// A larger rate is refused; header values above it are clamped to one more than it before the int
// conversion, so they cannot wrap to a negative rate.
constexpr int kMaxSampleRate = 1'000'000;
// A data chunk whose size field is this (or larger than the file) runs to
// the end of the file: writers that stream leave the sizes unset.
constexpr std::uint32_t kUnsetSize = 0xFFFFFFFF;

// Little-endian values built from single bytes, so the result does not depend on the host's byte
// order.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool ReadExactly(std::ifstream& file, std::uint8_t* bytes, std::size_t count) {
    file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    // Only a read of all `count` bytes counts as success; a read cut short by the end of the file
    // returns false.
    return static_cast<std::size_t>(file.gcount()) == count;
}

}  // namespace

std::optional<WavReader> WavReader::Open(const std::filesystem::path& path, WavError& error) {
    WavReader reader;
    reader.file_.open(path, std::ios::binary);
    std::error_code size_error;
    // The file size limits how far a data chunk is believed to run.
    const std::uintmax_t file_size = std::filesystem::file_size(path, size_error);
    if (!reader.file_ || size_error) {
        error = WavError::kCannotOpen;
        return std::nullopt;
    }
    std::array<std::uint8_t, 12> riff{};
    if (!ReadExactly(reader.file_, riff.data(), riff.size()) ||
        std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        error = WavError::kNotWav;
        return std::nullopt;
    }

    // Walk the chunks: the format chunk must come before the data chunk.
    bool have_format = false;
    std::uint16_t format_tag = 0;
    int block_align = 0;
    // position is the stream offset: 12 after the RIFF header, then advanced past each chunk
    // header and each padded chunk body.
    std::uint64_t position = riff.size();
    for (;;) {
        std::array<std::uint8_t, 8> header{};
        if (!ReadExactly(reader.file_, header.data(), header.size())) {
            error = WavError::kNotWav;
            return std::nullopt;
        }
        position += header.size();
        const std::uint32_t size = Le32(header.data() + 4);
        if (std::memcmp(header.data(), "fmt ", 4) == 0) {
            std::array<std::uint8_t, 40> fmt{};
            // At most 40 bytes of a format chunk are read, and a size under 16 is refused before
            // anything is read.
            const std::size_t wanted = std::min<std::size_t>(size, fmt.size());
            if (size < 16 || !ReadExactly(reader.file_, fmt.data(), wanted)) {
                error = WavError::kNotWav;
                return std::nullopt;
            }
            format_tag = Le16(fmt.data());
            reader.format_.channels = Le16(fmt.data() + 2);
            reader.format_.sample_rate = static_cast<int>(std::min<std::uint32_t>(
                Le32(fmt.data() + 4), static_cast<std::uint32_t>(kMaxSampleRate) + 1));
            // block_align is checked after the loop against channels times bytes per sample.
            block_align = Le16(fmt.data() + 12);
            reader.format_.bits_per_sample = Le16(fmt.data() + 14);
            // For the extensible tag whose chunk is long enough, the first two bytes of the
            // sub-format at offset 24 replace the tag, so extensible PCM or float is read like the
            // plain tags.
            if (format_tag == kFormatExtensible && size >= 26) {
                format_tag = Le16(fmt.data() + 24);  // the sub-format's first two bytes
            }
            have_format = true;
            // Chunk bodies are padded to an even length; e.g. a 17-byte format chunk whose body
            // starts at 20 is followed by the next header at 20 + 17 + 1 = 38.
            reader.file_.seekg(static_cast<std::streamoff>(position + size + (size & 1)));
            position += std::uint64_t{size} + (size & 1);
        } else if (std::memcmp(header.data(), "data", 4) == 0) {
            if (!have_format) {
                error = WavError::kNotWav;
                return std::nullopt;
            }
            // available is what the file holds after the data header; e.g. a 1000-byte file,
            // position 44 and a size field of 2000 give 956 bytes, and with block_align 4 that is
            // 239 frames.
            const std::uint64_t available = file_size > position ? file_size - position : 0;
            const std::uint64_t data_size =
                size == kUnsetSize ? available : std::min<std::uint64_t>(size, available);
            reader.format_.frames =
                block_align > 0 ? data_size / static_cast<std::uint64_t>(block_align) : 0;
            // The loop ends with the stream at the first sample byte, where ReadMono starts.
            break;
        } else {
            // An unknown chunk is skipped along with its padding; a skip that reaches the end of
            // the file means there is no data chunk.
            position += std::uint64_t{size} + (size & 1);
            if (position >= file_size) {
                error = WavError::kNotWav;
                return std::nullopt;
            }
            reader.file_.seekg(static_cast<std::streamoff>(position));
        }
    }

    WavFormat& format = reader.format_;
    const bool pcm =
        format_tag == kFormatPcm && (format.bits_per_sample == 8 || format.bits_per_sample == 16 ||
                                     format.bits_per_sample == 24 || format.bits_per_sample == 32);
    const bool floating = format_tag == kFormatFloat &&
                          (format.bits_per_sample == 32 || format.bits_per_sample == 64);
    // The accepted widths give 1 to 8 bytes per sample; the block_align test then requires packed
    // frames, e.g. block_align 6 for 2 channels of 24 bits.
    reader.bytes_per_sample_ = format.bits_per_sample / 8;
    if ((!pcm && !floating) || format.channels < 1 || format.channels > kMaxChannels ||
        format.sample_rate < 1 || format.sample_rate > kMaxSampleRate ||
        block_align != format.channels * reader.bytes_per_sample_) {
        error = WavError::kUnsupported;
        return std::nullopt;
    }
    format.is_float = floating;
    reader.frames_left_ = format.frames;
    error = WavError::kNone;
    return reader;
}

float WavReader::Sample(const std::uint8_t* p) const {
    switch (format_.bits_per_sample) {
        case 8:
            // 8-bit PCM is unsigned with 128 as silence: 0 gives -1 and 255 gives 127/128.
            return (p[0] - 128) / 128.0f;
        case 16:
            // -32768 maps to exactly -1 and 32767 to just below 1.
            return static_cast<std::int16_t>(Le16(p)) / 32768.0f;
        case 24: {
            // The three bytes as the top of a 32-bit value keeps the sign.
            const std::uint32_t bits =
                std::uint32_t{p[0]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 24;
            return static_cast<float>(static_cast<std::int32_t>(bits) / 2147483648.0);
        }
        case 32:
            if (format_.is_float) {
                float value;
                const std::uint32_t bits = Le32(p);
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
            return static_cast<float>(static_cast<std::int32_t>(Le32(p)) / 2147483648.0);
        // Only 64 bits reaches this case, since Open accepts no other width.
        default: {  // 64-bit float
            const std::uint64_t bits = Le32(p) | std::uint64_t{Le32(p + 4)} << 32;
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return static_cast<float>(value);
        }
    }
}

std::size_t WavReader::ReadMono(std::span<float> out) {
    // Never more than frames_left_, so reading stops at the end of the data chunk even when other
    // chunks follow it.
    const std::size_t frames =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), frames_left_));
    const std::size_t frame_bytes =
        static_cast<std::size_t>(format_.channels) * static_cast<std::size_t>(bytes_per_sample_);
    // buffer_ is reused from call to call and sized for this request's bytes.
    buffer_.resize(frames * frame_bytes);
    file_.read(reinterpret_cast<char*>(buffer_.data()),
               static_cast<std::streamsize>(buffer_.size()));
    // Division by the frame size drops a partial trailing frame.
    const std::size_t got = static_cast<std::size_t>(file_.gcount()) / frame_bytes;
    // A short read sets failed_ and ends the data, so every later call returns 0.
    if (got < frames) {
        failed_ = true;
        frames_left_ = 0;
    } else {
        frames_left_ -= frames;
    }
    for (std::size_t i = 0; i < got; ++i) {
        const std::uint8_t* frame = buffer_.data() + i * frame_bytes;
        float sum = 0.0f;
        for (int c = 0; c < format_.channels; ++c) {
            sum += Sample(frame + static_cast<std::size_t>(c * bytes_per_sample_));
        }
        // Averaging instead of summing keeps the mono value within the range of a single channel.
        out[i] = sum / static_cast<float>(format_.channels);
    }
    return got;
}

}  // namespace vp::transfer
