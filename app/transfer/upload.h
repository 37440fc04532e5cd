// Copying files from the computer to the recorder: recordings (a valid
// recording header with a speech mode) into the voice folders A-D, any file
// into the area Other. Each file is checked against the recorder's limits in a
// fixed order, announced with its file information block, streamed in 16 KB
// chunks and closed; the directory is read again after every file.
#pragma once

#include <filesystem>
#include <vector>

#include "copy_progress.h"
#include "platform/prompter.h"
#include "recorder_session.h"

namespace vp::transfer {

inline constexpr std::uint32_t kUploadSizeLimit = 0xFFFFFF;  // the directory's 24-bit length
inline constexpr std::int64_t kUploadSpareSpace = 1024;
inline constexpr int kMaxFilesOnRecorder = 255;

enum class UploadResult {
    Refused,         // a check failed; nothing was sent (the user was told)
    Uploaded,        // every request succeeded
    TransferFailed,  // a request failed part way ("Transfer Error n.") or the file could not be
                     // read
};

// Uploads the local file `path` into recorder folder `folder` (1..5). The
// local file is only read, never changed.
UploadResult UploadOneFile(device::RecorderSession& session, Prompter& prompter,
                           CopyProgress& progress, const std::filesystem::path& path, int folder);

enum class UploadItemOutcome {
    NotReached,  // the selection stopped before this item
    Directory,   // a folder, passed over
    Declined,    // an Other file of this name exists and the user kept it (No or Cancel)
    Refused,     // refused by a check; the selection stopped here
    Uploaded,
    TransferFailed,
};

// Uploads `items` into folder `folder` (0 when no recorder folder is open).
// In a move the caller removes only the local items whose outcome is
// Uploaded: a file that was declined, refused or cut off stays where it is.
// `progress` is shown for the whole selection; its Cancel (enabled for two
// items or more) is seen between files.
std::vector<UploadItemOutcome> UploadSelection(device::RecorderSession& session, Prompter& prompter,
                                               CopyProgress& progress, int folder,
                                               const std::vector<std::filesystem::path>& items);

}  // namespace vp::transfer
