// Erasing from the window: the local pane's files and empty folders, and the
// recorder items a move leaves behind. (The recorder's own erase requests and
// questions are in transfer/recorder_erase.h.)
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "copy_sequencer.h"
#include "device/folder_table.h"
#include "platform/prompter.h"
#include "transfer/recorder_erase.h"

namespace vp::ui {

// Erases the items `names` of the local folder `folder` (ending in "/"):
// files are deleted, folders only when empty, and each one that stays is
// named in a message. Unless `suppressConfirm` (the end of a move), the user
// is asked once first: about the one file or folder, or about all of them.
// False when the user did not agree (or there was nothing to erase).
bool EraseLocalItems(Prompter& prompter, const std::string& folder,
                     const std::vector<std::string>& names, bool suppressConfirm);

// What a move from the recorder erases once its copy has ended: only entries
// that arrived complete and still have the length and mode they had then.
// A folder copied whole whose entries are all still the same goes with one
// request; of any other folder the copied entries go one by one.
struct MoveErasure {
    std::set<int> wholeFolders;
    std::map<int, std::set<int>> entries;  // folder -> entry numbers

    bool empty() const { return wholeFolders.empty() && entries.empty(); }
};
MoveErasure PlanMoveErasure(const device::FolderTable& table, const CopyResult& result);

// A request went to the recorder (the directory has been read again).
bool SentAnyRequest(const transfer::EraseReport& report);

}  // namespace vp::ui
