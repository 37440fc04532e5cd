// rm: erasing on the recorder through the application's own erase flows.
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include "cli_commands.h"
#include "dar_commands.h"
#include "other_names.h"
#include "recorder_erase.h"
#include "recorder_items.h"
#include "recording_format.h"

namespace vp::cli {
namespace {

constexpr const char* kProgram = "voiceparlex-cli: ";

// Items are grouped by folder so that each folder's files go to the recorder in one erase call,
// and all whole folders go in one call after the files. The sets drop duplicates, so naming A005
// twice erases it once.
struct EraseSelection {
    std::map<int, std::set<int>> files;  // folder -> entry numbers
    std::set<int> folders;
};

// Other files are labelled by the name read from the directory. Voice files get their folder
// letter and a three-digit number, so number 5 prints as the letter followed by 005. The entry
// must exist in `table`, which is why callers pass the table as it was before the erase.
std::string FileLabel(const device::FolderTable& table, int folder, int number) {
    if (folder == device::kFolderOther) {
        return "Other/" + table.entry(folder, number)->name;
    }
    char label[8];
    std::snprintf(label, sizeof label, "%c%03d", device::FolderLetter(folder), number);
    return label;
}

// Says what happened to each item the erase did not take.
bool Report(const transfer::EraseReport& report, const std::function<std::string(int)>& label,
            std::ostream& out, std::ostream& err) {
    // Erased items go to standard output and failures to standard error. The result is the
    // report's own allErased, whatever this loop printed.
    for (const auto& [number, outcome] : report.items) {
        switch (outcome) {
            case transfer::EraseOutcome::Erased:
                out << "erased " << label(number) << "\n";
                break;
            case transfer::EraseOutcome::RequestFailed:
                err << kProgram << "the recorder did not erase " << label(number) << "\n";
                break;
            case transfer::EraseOutcome::NotErasable:
                err << kProgram << label(number)
                    << " is not erased: recordings of its mode are not erased one by one\n";
                break;
            case transfer::EraseOutcome::Locked:
            case transfer::EraseOutcome::Declined:
                break;  // said or asked as it happened
        }
    }
    return report.allErased();
}

}  // namespace

int RunRemove(CliContext& context) {
    device::RecorderSession& session = context.session;
    std::ostream& err = context.io.err;
    // Other names must be read before items such as Other/NAME can be resolved against the table.
    if (session.table.otherPresent) {
        transfer::ReadOtherNames(session);
    }
    EraseSelection selection;
    bool resolved = true;
    // Every argument is resolved before anything is erased, so one bad name fails the command with
    // nothing erased. An argument that parses to nothing adds no item and no error.
    for (const std::string& typed : context.line.args) {
        for (RecorderItem item : ParseRecorderItem(typed, session.table.otherPresent)) {
            if (const std::string problem = ResolveRecorderItem(session.table, item);
                !problem.empty()) {
                err << kProgram << problem << "\n";
                resolved = false;
            } else if (item.kind == RecorderItem::Kind::Folder) {
                selection.folders.insert(item.folder);
            } else {
                selection.files[item.folder].insert(item.number);
            }
        }
    }
    if (!resolved) {
        return kExitFailed;
    }

    bool allErased = true;
    for (const auto& [folder, entries] : selection.files) {
        if (folder == device::kFolderOther) {
            transfer::ReadOtherNames(
                session);  // an erase in another folder read the directory again
        }
        // The table is copied first because the erase may change session.table, and the labels
        // must name items by the entries as they were when chosen.
        const device::FolderTable before = session.table;
        const transfer::EraseReport report =
            transfer::EraseFiles(session, context.prompter, folder, entries, false);
        const auto label = [&before, folder = folder](int number) {
            return FileLabel(before, folder, number);
        };
        // Report comes first in the && so it still runs and prints after an earlier folder has
        // failed.
        allErased = Report(report, label, context.io.out, err) && allErased;
    }
    // Whole folders are erased after the single files, in one call for every folder named.
    if (!selection.folders.empty()) {
        const transfer::EraseReport report =
            transfer::EraseFolders(session, context.prompter, selection.folders, false);
        const auto label = [](int folder) { return transfer::FolderName(folder); };
        allErased = Report(report, label, context.io.out, err) && allErased;
    }
    return allErased ? kExitDone : kExitFailed;
}

}  // namespace vp::cli
