// Importing audio straight onto the recorder: a WAV file is coded into a
// recording of the chosen speech mode in the user's private temporary folder,
// uploaded into a voice folder as any recording is (with the upload's checks
// and messages), and the temporary recording is removed again.
#pragma once

#include <filesystem>
#include <string>

#include "copy_progress.h"
#include "device/recorder_session.h"
#include "platform/prompter.h"

namespace vp::transfer {

enum class AudioUploadResult {
    Uploaded,
    ImportFailed,    // the WAV file could not be coded (the user was told why)
    Cancelled,       // Cancel was pressed while coding; nothing was sent
    Refused,         // the upload's checks refused the recording (the user was told)
    TransferFailed,  // a request failed part way ("Transfer Error n.")
};

// Codes `wav` in file mode `fileMode` (1 Speech LP, 2 Speech SP, 5 Speech HQ)
// and uploads it into voice folder `folder` (1..4). The bar runs from 0 to 100
// while coding, then as the upload moves it; Cancel is seen while coding. The
// directory is read again after an upload was attempted.
AudioUploadResult ImportAudioToRecorder(device::RecorderSession& session, Prompter& prompter,
                                        CopyProgress& progress, const std::filesystem::path& wav,
                                        int fileMode, int folder);

// The file mode a new recording in `folder` suggests: that of the folder's
// last recording when it is a speech recording, else Speech SP.
int SuggestedImportMode(const device::FolderTable& table, int folder);

// "Can not import "NAME": REASON" for an import that failed, in the system
// language.
std::string ImportFailedText(const std::filesystem::path& wav, const std::string& reason);

}  // namespace vp::transfer
