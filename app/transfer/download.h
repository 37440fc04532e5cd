// Copying one file from the recorder to the computer, in the two steps the
// copy sequencer drives: prepare (name the local file, ask before replacing
// one, create it and write the recording header) and read (stream the
// recorder file into it chunk by chunk, with progress and Cancel). The same
// steps fill the temporary playback file when a recording on the recorder is
// opened.
//
// Where the old behaviour lost data, this one does not: the local file is
// written under a staging name and takes its own name only when the whole
// stream arrived. A copy that is cancelled or cut off by the recorder keeps
// what arrived as "NAME.partial" (and says so when the recorder failed), so no
// short file ever looks complete and a file being replaced stays intact
// until its replacement is whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "copy_progress.h"
#include "platform/prompter.h"
#include "recorder_session.h"
#include "staged_file.h"

namespace vp::transfer {

enum class PrepareOutcome {
    Opened,        // a local file is open and headed; read() comes next
    Skipped,       // no such entry, or an empty one
    CannotCreate,  // the local file could not be created (no message is shown)
    Declined,   // the user answered No to replacing a local file: in a move, keep the recorder file
    Cancelled,  // the user chose Cancel: start no further file
};

enum class ReadOutcome {
    Complete,   // the whole stream is in the local file, under its name
    Empty,      // nothing to read (the entry is empty)
    Cancelled,  // Cancel was pressed; what arrived is kept as NAME.partial
    Failed,     // the recorder or the local disk failed; the user was told
};

class RecorderDownload {
  public:
    RecorderDownload(device::RecorderSession& session, Prompter& prompter, CopyProgress& progress)
        : session_(session), prompter_(prompter), progress_(progress) {}

    // Prepares entry `number` of recorder folder `folder` (1..5) for copying
    // into `localFolder`. `several`: more than one item is being copied, so the
    // replace question offers Cancel.
    PrepareOutcome prepare(int folder, int number, const std::filesystem::path& localFolder,
                           bool several);

    // The same into the temporary playback file (no question is asked).
    PrepareOutcome prepareForPlayback(int folder, int number);

    // Streams the prepared entry into the local file and closes it, whatever
    // happens. Only a Complete copy may be followed by erasing the recorder
    // file in a move.
    ReadOutcome read();

    // The path of the last file prepared (the player opens it).
    const std::filesystem::path& lastPath() const { return lastPath_; }
    // The local name of the last file prepared ("A005.SP", an Other file's safe name).
    const std::string& lastName() const { return name_; }
    // Where the last unfinished copy was kept ("A005.SP.partial"), or "".
    const std::string& lastPartialName() const { return partialName_; }
    int filesDone() const { return filesDone_; }

  private:
    PrepareOutcome open(int folder, int number, const std::filesystem::path& localFolder,
                        bool toPlayback, bool several);
    std::string localName(int folder, int number);
    bool askToReplace(const std::string& name, bool several, PrepareOutcome& outcome);
    ReadOutcome stop(ReadOutcome outcome, const std::string& reason);

    device::RecorderSession& session_;
    Prompter& prompter_;
    CopyProgress& progress_;

    StagedFile file_;
    int folder_ = 0;
    int number_ = 0;
    bool toPlayback_ = false;
    std::string name_;
    std::string partialName_;
    std::filesystem::path lastPath_;
    int filesDone_ = 0;
};

// What the player needs to play a recording that is on the recorder.
struct RecorderPlayback {
    std::filesystem::path path;  // the temporary playback file
    std::string title;           // "[RUD]/Folder A/a001.SP"
};

// Play from the recorder: copies entry `number` of voice folder `folder`
// into the temporary playback file and checks its header. Nothing when there
// is nothing to play: no recording chosen ("Please select file first."), the
// copy did not finish, the header is not valid ("Invalid file format."), or
// the recording is not a speech recording.
std::optional<RecorderPlayback> PrepareRecorderPlayback(device::RecorderSession& session,
                                                        Prompter& prompter, CopyProgress& progress,
                                                        int folder, int number);

}  // namespace vp::transfer
