/*
 * Decodes a recording file to 16-bit PCM. DecodeRecording reads the header and takes the mode from
 * it. It picks the block size and sample rate through DecodeFormatForMode and builds the matching
 * decoder through MakeDecoder. It then reads the file block by block and hands each decoded run of
 * samples to the sink. Each decoder class wraps one codec library, opening it in its constructor
 * and, where the library has an exit call, closing it in its destructor, so a decoder's lifetime
 * spans one file.
 */
#include "recording_decoder.h"

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "qma.h"
#include "qmb.h"
#include "recording_format.h"
#include "speech/qsb.h"
#include "speech/voka_dec.h"

namespace vp::cli {
namespace {

constexpr std::size_t kPcmBlockSamples = 10000;  // the PCM block of the playback pipeline
constexpr std::size_t kMusicFrameSamples = 128;
constexpr std::size_t kMusicFramesPerCall = 64;  // 8,192 samples: within the PCM block
// Frame byte sizes. Times 64, they give calls of 1,792 bytes for Music LP and 2,048 bytes for
// Music SP.
constexpr std::size_t kMusicLpFrameBytes = 28;
constexpr std::size_t kMusicSpFrameBytes = 32;

// One decoder library, initialised for one stream for as long as the object lives.
class BlockDecoder {
  public:
    virtual ~BlockDecoder() = default;
    virtual bool ready() const { return true; }
    // Decodes `block` into `pcm` and returns the sample count.
    virtual std::size_t decode(std::span<const std::uint8_t> block,
                               std::span<std::int16_t> pcm) = 0;
};

class NarrowBandSpeech : public BlockDecoder {
  public:
    // Initialised with 2 and closed in the destructor; these calls pass no handle, so the object
    // holds no state of its own.
    NarrowBandSpeech() { QSB_DECINIT(2); }
    ~NarrowBandSpeech() override { QSB_DECEXIT(); }
    std::size_t decode(std::span<const std::uint8_t> block, std::span<std::int16_t> pcm) override {
        short count = 0;
        QSB_DECODER(block.data(), static_cast<int>(block.size()), pcm.data(), &count);
        // A negative count becomes zero samples, so that block is skipped rather than ending the
        // decode.
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    }
};

class WideBandSpeech : public BlockDecoder {
  public:
    // frameBits_ is declared before handle_, so it is already initialised when SSP_DECINIT writes
    // through its address. Swapping the two fields would let the default 0 overwrite that value. A
    // null handle makes ready() false.
    explicit WideBandSpeech(short stages) : handle_(SSP_DECINIT(stages, &frameBits_)) {}
    ~WideBandSpeech() override { SSP_DECEXIT(handle_); }
    bool ready() const override { return handle_ != nullptr; }
    std::size_t decode(std::span<const std::uint8_t> block, std::span<std::int16_t> pcm) override {
        short count = 0;
        SSP_DECODER(block.data(), static_cast<int>(block.size()), pcm.data(), &count, handle_);
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    }

  private:
    short frameBits_ = 0;
    void* handle_;
};

// qma and qmb take the block as a count of 16-bit words and have no exit entry point.
class Music : public BlockDecoder {
  public:
    using Init = int (*)(int);
    using Decode = int (*)(const unsigned char*, short, short*, short*);
    // ready_ is true only when the init call with 256 returns 1.
    Music(Init init, Decode decodeFunction) : ready_(init(256) == 1), decode_(decodeFunction) {}
    bool ready() const override { return ready_; }
    std::size_t decode(std::span<const std::uint8_t> block, std::span<std::int16_t> pcm) override {
        short count = 0;
        // The byte count is halved into 16-bit words: a 1,792-byte Music LP block is passed as
        // 896.
        decode_(block.data(), static_cast<short>(block.size() / 2), pcm.data(), &count);
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    }

  private:
    bool ready_;
    Decode decode_;
};

// A mode code without a decoder gives null, which DecodeRecording reports as DecoderFailed.
std::unique_ptr<BlockDecoder> MakeDecoder(int fileMode) {
    switch (fileMode) {
        case transfer::kFileSpeechLp:
            return std::make_unique<NarrowBandSpeech>();
        case transfer::kFileSpeechSp:
            return std::make_unique<WideBandSpeech>(2);
        case transfer::kFileSpeechHq:
            return std::make_unique<WideBandSpeech>(6);
        case transfer::kFileMusicLp:
            return std::make_unique<Music>(QMB_DECINIT, QMB_DECODER);
        case transfer::kFileMusicSp:
            return std::make_unique<Music>(QMA_DECINIT, QMA_DECODER);
        default:
            return nullptr;
    }
}

}  // namespace

std::optional<DecodeFormat> DecodeFormatForMode(int fileMode) {
    switch (fileMode) {
        case transfer::kFileSpeechLp:
            return DecodeFormat{fileMode, 8000, 180};
        case transfer::kFileSpeechSp:
            return DecodeFormat{fileMode, 16000, 360};
        case transfer::kFileSpeechHq:
            return DecodeFormat{fileMode, 16000, 720};
        case transfer::kFileMusicLp:
            return DecodeFormat{fileMode, 8000, kMusicLpFrameBytes * kMusicFramesPerCall};
        case transfer::kFileMusicSp:
            return DecodeFormat{fileMode, 16000, kMusicSpFrameBytes * kMusicFramesPerCall};
        default:
            return std::nullopt;
    }
}

DecodeResult DecodeRecording(const std::filesystem::path& path, const PcmSink& sink,
                             const std::function<void(const DecodeFormat&)>& onFormat) {
    DecodeResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.status = DecodeStatus::CannotOpen;
        return result;
    }
    std::array<std::uint8_t, transfer::kRecordingHeaderSize> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    // A short file yields fewer bytes than the header size. Only the bytes actually read are
    // passed, and RecordingHeaderMode decides whether they form a valid header.
    const std::optional<int> mode = transfer::RecordingHeaderMode(
        std::span(header).first(static_cast<std::size_t>(in.gcount())));
    if (!mode) {
        result.status = DecodeStatus::InvalidFormat;
        return result;
    }
    const DecodeFormat format = *DecodeFormatForMode(*mode);
    result.fileMode = format.fileMode;
    result.sampleRate = format.sampleRate;
    const std::unique_ptr<BlockDecoder> decoder = MakeDecoder(*mode);
    if (!decoder || !decoder->ready()) {
        result.status = DecodeStatus::DecoderFailed;
        return result;
    }
    // onFormat is called only after the decoder is ready, and before any sample reaches the sink.
    if (onFormat) {
        onFormat(format);
    }
    std::vector<std::uint8_t> block(format.blockBytes);
    std::vector<std::int16_t> pcm(kPcmBlockSamples);
    // A final short block is decoded with only the bytes read; a read that gets nothing ends the
    // loop.
    while (in) {
        in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) {
            break;
        }
        // The count is capped at the buffer's 10,000 samples before the span is taken from it.
        const std::size_t samples =
            std::min(decoder->decode(std::span(block).first(got), pcm), pcm.size());
        // Empty decodes never reach the sink. A sink returning false stops the decode with
        // SinkFailed, and result.samples then counts only the blocks before it.
        if (samples > 0 && !sink(std::span(pcm).first(samples))) {
            result.status = DecodeStatus::SinkFailed;
            return result;
        }
        result.samples += samples;
    }
    return result;
}

}  // namespace vp::cli
