/*
 * Turns a WAV file into a speech recording. StreamWavPcm reads the file a block at a time as mono,
 * resamples it to the target rate and converts it to 16-bit PCM, handing each block to a sink.
 * ReadWavPcm collects the blocks, EncodeWavStream feeds them to the speech encoder,
 * EncodeWavRecording puts the recording header in front, and ImportWavFile writes the result
 * through a staged file. Each of these clears its output on failure and returns an ImportError,
 * and ImportErrorText gives that error's text in Japanese or English. NextRecordingPath picks the
 * first free numbered name for a mode.
 */
#include "audio_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/system_language.h"
#include "recording_format.h"
#include "resampler.h"
#include "staged_file.h"
#include "wav_reader.h"

namespace vp::transfer {

namespace {

using speech::SpeechMode;

// Samples handled at a time, at the file's rate and at the mode's rate: a
// file at a very low rate is read a few frames at a time, so that what one
// read becomes after resampling stays small too.
constexpr std::size_t kReadBlock = 8192;

// Reader errors map one to one; kUnsupported falls through to the return below, which also takes
// any value outside the enumerators.
ImportError FromWavError(WavError error) {
    switch (error) {
        case WavError::kNone:
            return ImportError::kNone;
        case WavError::kCannotOpen:
            return ImportError::kCannotOpen;
        case WavError::kNotWav:
            return ImportError::kNotWav;
        case WavError::kUnsupported:
            break;
    }
    return ImportError::kUnsupported;
}

// Full scale 1.0 to 16-bit samples, rounded and held within range.
void AppendPcm(std::span<const float> samples, std::vector<int16_t>& pcm) {
    // Example: 0.5 scales to 16384; 1.0 gives 32768, which is clamped to 32767; -1.0 gives -32768
    // and stays.
    for (float x : samples) {
        const double scaled = std::nearbyint(static_cast<double>(x) * 32768.0);
        pcm.push_back(static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0)));
    }
}

}  // namespace

const char* ImportErrorText(ImportError error) {
    // The language is asked once per call.
    const bool japanese = IsJapanese();
    switch (error) {
        case ImportError::kNone:
            return japanese ? "完了しました。" : "Done.";
        case ImportError::kNotSpeechMode:
            return japanese ? "音声から作れる録音は Speech LP, SP, HQ だけです。"
                            : "Only Speech LP, SP and HQ recordings can be made from audio.";
        case ImportError::kCannotOpen:
            return japanese ? "音声ファイルを読み込めません。" : "The audio file cannot be read.";
        case ImportError::kNotWav:
            return japanese ? "WAVファイルではありません。" : "Not a WAV file.";
        case ImportError::kUnsupported:
            return japanese ? "対応していないWAV形式です (PCM 8, 16, 24, 32ビット、"
                              "浮動小数点 32, 64ビットに対応)。"
                            : "Unsupported WAV encoding (PCM 8, 16, 24 or 32-bit, or float 32 or "
                              "64-bit).";
        case ImportError::kNoAudio:
            return japanese ? "音声ファイルにサンプルがありません。"
                            : "The audio file holds no samples.";
        case ImportError::kTooLong:
            return japanese ? "音声が長すぎて1つの録音に収まりません。"
                            : "The audio is too long for one recording.";
        case ImportError::kResampler:
            return japanese ? "音声のサンプリング周波数を変換できません。"
                            : "The audio's sampling rate cannot be converted.";
        case ImportError::kCancelled:
            return japanese ? "中止しました。" : "Cancelled.";
        case ImportError::kCannotWrite:
            return japanese ? "録音ファイルを書き込めません。"
                            : "The recording file cannot be written.";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::optional<SpeechMode> SpeechModeForFileMode(int fileMode) {
    switch (fileMode) {
        case kFileSpeechLp:
            return SpeechMode::kLp;
        case kFileSpeechSp:
            return SpeechMode::kSp;
        case kFileSpeechHq:
            return SpeechMode::kHq;
        default:
            // Any other file mode has no speech mode; EncodeWavRecording reports it as
            // kNotSpeechMode.
            return std::nullopt;
    }
}

int FileModeForSpeechMode(SpeechMode mode) {
    switch (mode) {
        case SpeechMode::kLp:
            return kFileSpeechLp;
        case SpeechMode::kSp:
            return kFileSpeechSp;
        case SpeechMode::kHq:
            // kHq breaks to the return below, which also takes any value outside the enumerators.
            break;
    }
    return kFileSpeechHq;
}

namespace {

// Reads `wav` as mono 16-bit PCM at `sample_rate`, handing it to `sink` a
// block at a time. `max_frames_at_rate` (when non-zero) refuses a file that
// would give more samples than that before anything is read.
template <class Sink>
ImportError StreamWavPcm(const std::filesystem::path& wav, int sample_rate,
                         double max_frames_at_rate, const ImportProgress& progress, Sink&& sink) {
    WavError wav_error = WavError::kNone;
    std::optional<WavReader> reader = WavReader::Open(wav, wav_error);
    if (!reader) {
        return FromWavError(wav_error);
    }
    const WavFormat format = reader->format();
    // An empty file is refused before a resampler is made.
    if (format.frames == 0) {
        return ImportError::kNoAudio;
    }
    // Length at the target rate: 44100 frames at 44100 Hz become 8000 at 8000 Hz.
    const double frames_at_rate =
        static_cast<double>(format.frames) * sample_rate / format.sample_rate;
    // A limit of 0 turns the check off; ReadWavPcm passes 0.
    if (max_frames_at_rate > 0.0 && frames_at_rate > max_frames_at_rate) {
        return ImportError::kTooLong;
    }
    Resampler resampler(format.sample_rate, sample_rate);
    if (!resampler.ok()) {
        return ImportError::kResampler;
    }
    const double ratio = static_cast<double>(sample_rate) / format.sample_rate;
    // Example: an 8000 Hz file going to 16000 Hz has ratio 2 and reads 4096 frames, which come to
    // about 8192 after resampling; when going down, the quotient is capped at 8192, and above a
    // ratio of 8192 one frame is read at a time.
    const auto frames_per_read = static_cast<std::size_t>(
        std::clamp(static_cast<double>(kReadBlock) / ratio, 1.0, static_cast<double>(kReadBlock)));
    std::vector<float> block(frames_per_read);
    std::vector<float> resampled;
    std::vector<int16_t> pcm;
    std::uint64_t read = 0;
    for (;;) {
        const std::size_t count = reader->ReadMono(block);
        resampled.clear();
        if (count > 0) {
            resampler.Process(std::span(block).first(count), resampled);
        } else if (reader->failed()) {
            return ImportError::kCannotOpen;
        } else {
            // At the end the resampler's held samples are flushed and passed on as a final block
            // before returning.
            resampler.Flush(resampled);
        }
        pcm.clear();
        AppendPcm(resampled, pcm);
        // The sink may get an empty block when a read gave no output yet.
        sink(std::span<const int16_t>(pcm));
        if (count == 0) {
            return ImportError::kNone;
        }
        read += count;
        // Progress is the share of the file's frames read, 0 to 1; returning false cancels after
        // the sink already has this block.
        if (progress && !progress(static_cast<double>(read) / static_cast<double>(format.frames))) {
            return ImportError::kCancelled;
        }
    }
}

}  // namespace

ImportError ReadWavPcm(const std::filesystem::path& wav, int sample_rate,
                       std::vector<int16_t>& pcm) {
    pcm.clear();
    const ImportError error = StreamWavPcm(
        wav, sample_rate, 0.0, {},
        [&](std::span<const int16_t> block) { pcm.insert(pcm.end(), block.begin(), block.end()); });
    // Samples already gathered are dropped, so a failure leaves pcm empty.
    if (error != ImportError::kNone) {
        pcm.clear();
    }
    return error;
}

ImportError EncodeWavStream(const std::filesystem::path& wav, SpeechMode mode,
                            std::vector<std::uint8_t>& stream, const ImportProgress& progress) {
    stream.clear();
    // Refuse before coding what cannot become one recording.
    const speech::SpeechModeFormat coded = speech::FormatOf(mode);
    // The stream's byte limit in whole coded frames, less one, times samples per frame: a
    // 1000-byte limit at 10 bytes and 160 samples per frame gives 99 × 160 = 15840 samples.
    const double max_frames =
        static_cast<double>(kMaxRecordingStream / coded.frame_bytes - 1) * coded.frame_samples;
    speech::SpeechEncoder encoder(mode);
    const ImportError error =
        StreamWavPcm(wav, coded.sample_rate, max_frames, progress,
                     [&](std::span<const int16_t> block) { encoder.Encode(block, stream); });
    if (error != ImportError::kNone) {
        stream.clear();
        return error;
    }
    // Finish runs only after a complete read, adding whatever the encoder still holds.
    encoder.Finish(stream);
    return ImportError::kNone;
}

ImportError EncodeWavRecording(const std::filesystem::path& wav, int fileMode,
                               std::vector<std::uint8_t>& recording,
                               const ImportProgress& progress) {
    recording.clear();
    const std::optional<SpeechMode> mode = SpeechModeForFileMode(fileMode);
    if (!mode) {
        return ImportError::kNotSpeechMode;
    }
    std::vector<std::uint8_t> stream;
    const ImportError error = EncodeWavStream(wav, *mode, stream, progress);
    if (error != ImportError::kNone) {
        return error;
    }
    const auto header = MakeRecordingHeader(fileMode);
    // The header goes first, then the coded stream.
    recording.reserve(header.size() + stream.size());
    recording.assign(header.begin(), header.end());
    recording.insert(recording.end(), stream.begin(), stream.end());
    return ImportError::kNone;
}

ImportError ImportWavFile(const std::filesystem::path& wav, int fileMode,
                          const std::filesystem::path& output, const ImportProgress& progress) {
    std::vector<std::uint8_t> recording;
    const ImportError error = EncodeWavRecording(wav, fileMode, recording, progress);
    if (error != ImportError::kNone) {
        return error;
    }
    // Staged beside the target and renamed over it, so that a failed write
    // neither leaves half a recording nor destroys a file of that name.
    StagedFile file;
    // The first failing step stops the chain and gives kCannotWrite.
    if (!file.create(output) || !file.write(recording) || !file.commit()) {
        return ImportError::kCannotWrite;
    }
    return ImportError::kNone;
}

std::optional<std::filesystem::path> NextRecordingPath(const std::filesystem::path& folder,
                                                       int fileMode) {
    const std::optional<int> deviceMode = DeviceModeForFileMode(fileMode);
    // A name needs the file mode to have both a speech mode and a device mode.
    if (!SpeechModeForFileMode(fileMode) || !deviceMode) {
        return std::nullopt;
    }
    // Names already there, compared without letter case.
    std::vector<std::string> taken;
    std::error_code error;
    // The error_code form does not throw; a folder that cannot be read gives no names, and
    // numbering starts at 1.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        // Upper-cased so that the comparison below ignores the letter case of existing names.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        taken.push_back(std::move(name));
    }
    // Numbers are tried in order, A001 then A002, and the first one not taken wins; nullopt when
    // all 999 are taken.
    for (int number = 1; number <= 999; ++number) {
        char name[16];
        // snprintf cuts a name that does not fit the 16 bytes.
        std::snprintf(name, sizeof name, "A%03d.%s", number, DeviceModeExtension(*deviceMode));
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) {
            return folder / name;
        }
    }
    return std::nullopt;
}

}  // namespace vp::transfer
