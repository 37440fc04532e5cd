/*
 * Codes a WAV file into a speech recording beside the temporary playback file, uploads that
 * recording into a voice folder, and deletes it again. The bar moves from 0 to kCodingSteps while
 * ImportWavFile reports progress, and Cancel is honoured only during coding. The bar is then
 * handed to UploadOneFile with Cancel disabled. The TemporaryRecording guard removes the file on
 * every return once a name was found, including after a successful upload.
 */
#include "audio_upload.h"

#include <cmath>
#include <system_error>

#include "audio_import.h"
#include "message_text.h"
#include "platform/system_language.h"
#include "recording_format.h"
#include "temporary_playback.h"
#include "upload.h"

namespace vp::transfer {
namespace {

// The bar range while coding: a share of 0.374 becomes lround(37.4) = 37.
constexpr int kCodingSteps = 100;

// Removes the temporary recording however the import ends.
class TemporaryRecording {
  public:
    explicit TemporaryRecording(std::filesystem::path path) : path_(std::move(path)) {}
    // The error_code overload does not throw, so a recording that was never written (the import
    // failed early) is simply not found.
    ~TemporaryRecording() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    // Copying is deleted so that only one object removes the file.
    TemporaryRecording(const TemporaryRecording&) = delete;
    TemporaryRecording& operator=(const TemporaryRecording&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace

// When table.entry gives nothing for the last number, or the last recording's device mode has no
// file mode or maps to a music mode, Speech SP is suggested.
int SuggestedImportMode(const device::FolderTable& table, int folder) {
    const int count = table.count(folder);
    if (const device::FolderEntry* last = table.entry(folder, count)) {
        if (std::optional<int> fileMode = FileModeForDeviceMode(last->mode);
            fileMode && SpeechModeForFileMode(*fileMode)) {
            return *fileMode;
        }
    }
    return kFileSpeechSp;
}

std::string ImportFailedText(const std::filesystem::path& wav, const std::string& reason) {
    const std::string name = Quoted(wav.filename().string());
    return IsJapanese() ? name + "を取り込めません: " + reason
                        : "Can not import " + name + ": " + reason;
}

AudioUploadResult ImportAudioToRecorder(device::RecorderSession& session, Prompter& prompter,
                                        CopyProgress& progress, const std::filesystem::path& wav,
                                        int fileMode, int folder) {
    std::optional<std::filesystem::path> target;
    if (PrepareTemporaryPlaybackFolder()) {
        target = NextRecordingPath(TemporaryPlaybackPath().parent_path(), fileMode);
    }
    // An unusable temporary folder and a folder with A001..A999 all taken both end here, reported
    // with the kCannotWrite text.
    if (!target) {
        prompter.tell("", ImportFailedText(wav, ImportErrorText(ImportError::kCannotWrite)),
                      PromptIcon::Exclamation);
        return AudioUploadResult::ImportFailed;
    }
    // Created only after a name is known, so every return below removes the recording.
    const TemporaryRecording recording(*target);

    progress.setFileLine(wav.filename().string());
    progress.setRange(kCodingSteps);
    progress.setPosition(0);
    progress.setCancelEnabled(true);
    progress.show();
    const ImportError error =
        ImportWavFile(wav, fileMode, recording.path(), [&progress](double share) {
            // Pending messages run before cancelled() is read, so a press on Cancel is seen within
            // one progress call.
            progress.runPendingMessages();
            progress.setPosition(static_cast<int>(std::lround(share * kCodingSteps)));
            return !progress.cancelled();
        });
    if (error == ImportError::kCancelled) {
        // No message here; the user pressed Cancel and nothing was sent.
        return AudioUploadResult::Cancelled;
    }
    if (error != ImportError::kNone) {
        prompter.tell("", ImportFailedText(wav, ImportErrorText(error)), PromptIcon::Exclamation);
        return AudioUploadResult::ImportFailed;
    }

    progress.setCancelEnabled(false);  // as for any single upload
    const UploadResult result =
        UploadOneFile(session, prompter, progress, recording.path(), folder);
    if (result == UploadResult::Refused) {
        return AudioUploadResult::Refused;
    }
    // Reached for both Uploaded and TransferFailed, but not for Refused.
    session.readDirectory();
    return result == UploadResult::Uploaded ? AudioUploadResult::Uploaded
                                            : AudioUploadResult::TransferFailed;
}

}  // namespace vp::transfer
