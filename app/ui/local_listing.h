// The content of a local folder as the local pane lists it: sub-folders
// first, then files, each group in ascending case-insensitive order; hidden
// folders (a leading dot) are left out, hidden files are shown.
//
// The order is the one that inserting each name from the end of the list
// gives (a name goes before the names equal to it, so among names equal
// but for case the one found last comes first), produced by a stable sort
// in n log n instead of the insertion's n^2.
#pragma once

#include <string>
#include <vector>

#include "pane_model.h"

namespace vp::ui {

struct LocalEntry {
    std::string name;
    bool directory = false;
};

struct LocalListing {
    bool found = false;               // the folder could be read
    std::vector<LocalEntry> entries;  // in the order the system reports them
};

// Reads `folder` (which ends in "/"); "." and ".." are not reported.
LocalListing ListLocalFolder(const std::string& folder);

// The pane rows for the entries, without the "up" row.
std::vector<PaneRow> OrderLocalRows(const std::vector<LocalEntry>& entries);

// IMG_VOICE for a name ending in ".HQ", ".LP" or ".SP" (any case), else IMG_FILE.
int LocalFileImage(const std::string& name);

}  // namespace vp::ui
