/*
 * Erases the local pane's items with one confirmation and plain unlink and rmdir calls. It also
 * plans which recorder entries a finished move may erase. Paths are examined without following
 * links. PlanMoveErasure compares each copied entry with the current folder table. It merges a
 * folder into one whole-folder erase only when every current entry was copied and still matches.
 */
#include "erase_flows.h"

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "platform/texts.h"
#include "transfer/message_text.h"

namespace vp::ui {
namespace {

using transfer::Quoted;
using transfer::Spaced;

// A folder proper; a link to a folder is erased as the link it is.
bool IsRealFolder(const std::string& path) {
    std::error_code ec;
    // With the error code, a path that cannot be examined gives a status that is not a directory,
    // so it is treated as a file.
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
}

bool ExistsHere(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string LocalEraseQuestion(const std::string& folder, const std::vector<std::string>& names) {
    // Example: 3 names give the delete-the text, then 3, then the files-question text, joined by
    // Spaced.
    if (names.size() > 1) {
        return Spaced(Spaced(Text(TEXT_DELETE_THE), std::to_string(names.size())),
                      Text(TEXT_FILES_QUESTION));
    }
    // An item that cannot be examined is asked about as a file.
    if (IsRealFolder(folder + names.front())) {
        return Text(TEXT_DELETE_FOLDER_SURE) + Quoted(names.front()) +
               Text(TEXT_FOLDER_QUESTION_END);
    }
    return Text(TEXT_DELETE_FILE) + Quoted(names.front());
}

void EraseLocalItem(Prompter& prompter, const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    if (!ExistsHere(path)) {
        return;
    }
    if (IsRealFolder(path)) {
        // rmdir removes only an empty folder, so a folder with contents stays and the message asks
        // for it to be emptied.
        if (::rmdir(path.c_str()) != 0) {
            prompter.tell("", "Please delete the files in folder " + Quoted(name) + " first.");
        }
    } else if (::unlink(path.c_str()) != 0) {
        // Any unlink failure gives this same message.
        prompter.tell("", "File " + Quoted(name) + " is in use, can not delete.");
    }
}

bool StillTheSame(const device::FolderTable& table, const CopiedEntry& copied) {
    const device::FolderEntry* entry = table.entry(copied.folder, copied.number);
    // The entry must still exist within the folder's count with the same length and mode; a
    // renumbered or rewritten entry fails.
    return entry != nullptr && copied.number <= table.count(copied.folder) &&
           entry->length == copied.length && entry->mode == copied.mode;
}

}  // namespace

bool EraseLocalItems(Prompter& prompter, const std::string& folder,
                     const std::vector<std::string>& names, bool suppressConfirm) {
    if (names.empty()) {
        return false;
    }
    // After the single confirmation each item is erased on its own. A failure is reported and the
    // rest go on, and true is returned either way.
    if (!suppressConfirm &&
        !prompter.confirm(Text(TEXT_CONFIRM), LocalEraseQuestion(folder, names))) {
        return false;
    }
    for (const std::string& name : names) {
        EraseLocalItem(prompter, folder, name);
    }
    return true;
}

MoveErasure PlanMoveErasure(const device::FolderTable& table, const CopyResult& result) {
    MoveErasure plan;
    std::map<int, std::set<int>> unchanged;  // folder -> copied entries that are still the same
    std::map<int, int> copiedCount;
    for (const CopiedEntry& copied : result.copied) {
        // Every copied entry is counted, changed or not, so one changed entry keeps its folder
        // from being erased whole.
        ++copiedCount[copied.folder];
        if (StillTheSame(table, copied)) {
            unchanged[copied.folder].insert(copied.number);
        }
    }
    for (const int folder : result.wholeFolders) {
        const int count = table.count(folder);
        // Example: folder 2 holds 4 entries, all 4 were copied and all match, so one whole-folder
        // erase follows. If the table now shows 5, the 4 go one by one. An empty folder is never
        // erased whole.
        if (count > 0 && copiedCount[folder] == count &&
            static_cast<int>(unchanged[folder].size()) == count) {
            plan.wholeFolders.insert(folder);
            // Removed from the per-entry map so these entries are not erased a second time.
            unchanged.erase(folder);
        }
    }
    for (auto& [folder, numbers] : unchanged) {
        // unchanged[folder] above can create empty sets for whole folders with no matching entry;
        // they are skipped.
        if (!numbers.empty()) {
            plan.entries[folder] = std::move(numbers);
        }
    }
    return plan;
}

bool SentAnyRequest(const transfer::EraseReport& report) {
    // Only Erased and RequestFailed count as a request sent.
    return std::any_of(report.items.begin(), report.items.end(), [](const auto& item) {
        return item.second == transfer::EraseOutcome::Erased ||
               item.second == transfer::EraseOutcome::RequestFailed;
    });
}

}  // namespace vp::ui
