// get and put: copies between the recorder and the computer, made by the
// application's own download and upload.
#include <ostream>

#include "cli_commands.h"
#include "cli_progress.h"
#include "dar_commands.h"
#include "download.h"
#include "other_names.h"
#include "recorder_items.h"
#include "recording_format.h"
#include "upload.h"

namespace vp::cli {
namespace {

namespace fs = std::filesystem;

// One recorder file to download: its folder and number on the recorder and the local folder it
// goes into.
struct CopyJob {
    int folder = 0;
    int number = 0;
    fs::path localFolder;
};

constexpr const char* kProgram = "voiceparlex-cli: ";

// The items of the command line as files to copy; folders get a local
// folder of their own ("Folder A", "Other"). False when an item names
// nothing or a folder cannot be made (said on `err`).
bool PlanCopies(device::RecorderSession& session, const CommandLine& line,
                const fs::path& directory, std::ostream& err, std::vector<CopyJob>& jobs) {
    // The table is read after the session has read the directory; Other names are read only when
    // the recorder has an Other area.
    device::FolderTable& table = session.table;
    if (table.otherPresent) {
        transfer::ReadOtherNames(session);  // to find Other/NAME and to name the copies
    }
    bool ok = true;
    for (const std::string& typed : line.args) {
        // One typed item may expand to several items; otherPresent is passed so the Other forms
        // match this recorder.
        for (RecorderItem item : ParseRecorderItem(typed, table.otherPresent)) {
            // A problem is reported and the item skipped, but scanning goes on so that each
            // problem is listed. RunGet then copies nothing, because any problem makes the result
            // false.
            if (const std::string problem = ResolveRecorderItem(table, item); !problem.empty()) {
                err << kProgram << problem << "\n";
                ok = false;
                continue;
            }
            // Single files go straight into the target folder.
            if (item.kind != RecorderItem::Kind::Folder) {
                jobs.push_back({item.folder, item.number, directory});
                continue;
            }
            const fs::path folder = directory / transfer::FolderName(item.folder);
            std::error_code ec;
            // With the error code, an existing folder is no error; is_directory then catches both
            // a failed creation and a plain file of that name.
            fs::create_directory(folder, ec);
            if (!fs::is_directory(folder, ec)) {
                err << kProgram << "can not make the folder " << folder.string() << "\n";
                ok = false;
                continue;
            }
            // Every number up to the folder's count is queued, capped at kMaxFileNumber.
            for (int number = 1;
                 number <= table.count(item.folder) && number <= device::kMaxFileNumber; ++number) {
                jobs.push_back({item.folder, number, folder});
            }
        }
    }
    return ok;
}

}  // namespace

int RunGet(CliContext& context) {
    std::ostream& err = context.io.err;
    // -C defaults to the current folder, which must already exist and is never created, unlike the
    // per-folder subfolders.
    const fs::path directory = context.line.directory.value_or(".");
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        err << kProgram << directory.string() << " is not a folder\n";
        return kExitFailed;
    }
    std::vector<CopyJob> jobs;
    if (!PlanCopies(context.session, context.line, directory, err, jobs)) {
        return kExitFailed;
    }
    CliProgress progress(err, context.io.errorIsTerminal);
    // The guard spans the whole loop, so Ctrl+C during any file cancels that copy and also stops
    // the loop at its next check.
    const InterruptCancels ctrlC;
    transfer::RecorderDownload download(context.session, context.prompter, progress);
    const bool several = jobs.size() > 1;
    bool allCopied = true;
    for (const CopyJob& job : jobs) {
        if (Interrupted()) {
            allCopied = false;
            break;
        }
        // The path is built from lastName right after prepare, before the outcome is examined, for
        // the messages below.
        const transfer::PrepareOutcome prepared =
            download.prepare(job.folder, job.number, job.localFolder, several);
        const fs::path path = job.localFolder / download.lastName();
        if (prepared == transfer::PrepareOutcome::Skipped) {
            continue;  // an empty entry: nothing to copy
        }
        // Any other refusal fails the command; only a cancelled prepare stops the loop, other
        // refusals move on to the next file.
        if (prepared != transfer::PrepareOutcome::Opened) {
            allCopied = false;
            if (prepared == transfer::PrepareOutcome::CannotCreate) {
                err << kProgram << "can not create " << path.string() << "\n";
            }
            if (prepared == transfer::PrepareOutcome::Cancelled) {
                break;
            }
            continue;
        }
        const transfer::ReadOutcome read = download.read();
        // Clears the progress line before anything is printed about this file.
        progress.endLine();
        if (read == transfer::ReadOutcome::Complete) {
            // Standard output gets one line per finished file with its size on disk.
            context.io.out << path.string() << "  " << fs::file_size(path, ec) << " bytes\n";
            continue;
        }
        // An Empty read marks the command failed but, unlike the other outcomes, lets the next
        // file start.
        allCopied = false;
        if (read == transfer::ReadOutcome::Cancelled) {
            err << kProgram << "cancelled; the part of " << download.lastName()
                << " copied is kept as " << download.lastPartialName() << "\n";
        }
        if (read != transfer::ReadOutcome::Empty) {
            break;  // after Cancel or a failing recorder no further file is started
        }
    }
    return allCopied ? kExitDone : kExitFailed;
}

int RunPut(CliContext& context) {
    // CheckCommand has ensured that --to is present and names a folder, so both dereferences hold.
    const int folder = *ParseFolderName(*context.line.to);
    if (folder == device::kFolderOther && !context.session.table.otherPresent) {
        context.io.err << kProgram << "the recorder has no area Other\n";
        return kExitFailed;
    }
    // Outcomes are read back by the index of each file in this list.
    std::vector<fs::path> files(context.line.args.begin(), context.line.args.end());
    CliProgress progress(context.io.err, context.io.errorIsTerminal);
    const InterruptCancels ctrlC;
    // UploadSelection takes the prompter and progress and does the copying; this function only
    // turns its outcomes into lines and the exit status.
    const std::vector<transfer::UploadItemOutcome> outcomes =
        transfer::UploadSelection(context.session, context.prompter, progress, folder, files);
    progress.endLine();

    bool allUploaded = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].string();
        // Only Uploaded continues the loop; every other case leaves the switch and reaches
        // allUploaded = false.
        switch (outcomes[i]) {
            case transfer::UploadItemOutcome::Uploaded:
                context.io.out << name << " -> " << CommandLineFolderName(folder) << "\n";
                continue;
            case transfer::UploadItemOutcome::Directory:
                context.io.err << kProgram << name << " is a folder, passed over\n";
                break;
            case transfer::UploadItemOutcome::NotReached:
                context.io.err << kProgram << name << " was not copied\n";
                break;
            case transfer::UploadItemOutcome::Declined:
            case transfer::UploadItemOutcome::Refused:
            case transfer::UploadItemOutcome::TransferFailed:
                break;  // the reason was given as it happened
        }
        allUploaded = false;
    }
    return allUploaded ? kExitDone : kExitFailed;
}

}  // namespace vp::cli
