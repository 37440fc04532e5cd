/*
 * Checks a recording file before playback: CheckRecordingFile opens it, reads at most the header's
 * bytes and classifies them, and RecordingCheckMessage turns a failed class into the text shown to
 * the user.
 */
#include "playback/recording_check.h"

#include <array>
#include <cstdio>
#include <memory>

#include "platform/texts.h"
#include "playback/playback_modes.h"
#include "playback/playback_texts.h"
#include "transfer/recording_format.h"

namespace vp::playback {

CheckedRecording CheckRecordingFile(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    // A directory is reported as CannotOpen, like a file that fails to open.
    if (!file || std::filesystem::is_directory(path)) {
        return {RecordingCheck::CannotOpen, 0};
    }
    std::array<std::uint8_t, transfer::kRecordingHeaderSize> header{};
    const std::size_t read = std::fread(header.data(), 1, header.size(), file.get());
    // A short file passes fewer bytes than the header size; nullopt from the header check means
    // InvalidFormat.
    const std::optional<int> mode = transfer::RecordingHeaderMode(std::span(header.data(), read));
    if (!mode) {
        return {RecordingCheck::InvalidFormat, 0};
    }
    // The mode is returned with NotSpeech too, so the caller sees which mode was refused.
    if (!IsPlayableMode(*mode)) {
        return {RecordingCheck::NotSpeech, *mode};
    }
    return {RecordingCheck::Playable, *mode};
}

std::string RecordingCheckMessage(RecordingCheck result) {
    switch (result) {
        case RecordingCheck::Playable:
            return {};
        case RecordingCheck::CannotOpen:
            return kInvalidCompressedFile;
        case RecordingCheck::InvalidFormat:
            return Text(TEXT_INVALID_FILE_FORMAT);
        case RecordingCheck::NotSpeech:
            return kInvalidFileExtension;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace vp::playback
