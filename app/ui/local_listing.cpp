/*
 * Reads a local folder into name and folder-flag pairs, then orders them into pane rows. The rows
 * are the non-hidden folders, then all files, with an image chosen from the file name.
 * ListLocalFolder does the only file-system work. OrderLocalRows and AppendOrdered are pure, so
 * the ordering can be checked without a disk.
 */
#include "local_listing.h"

#include <algorithm>
#include <filesystem>

#include "transfer/recording_format.h"

namespace vp::ui {
namespace {

bool IsHidden(const std::string& name) {
    return !name.empty() && name[0] == '.';
}

// Equal labels end up in the reverse of the order they were found in, as
// inserting each one before its equals would leave them.
void AppendOrdered(std::vector<PaneRow>& rows, std::vector<PaneRow> group) {
    // Example: found order "a", "A" becomes "A", "a"; if CompareLabels reports them equal, the
    // stable sort keeps "A" first.
    std::reverse(group.begin(), group.end());
    std::stable_sort(group.begin(), group.end(), [](const PaneRow& a, const PaneRow& b) {
        return CompareLabels(a.label, b.label) < 0;
    });
    rows.insert(rows.end(), std::make_move_iterator(group.begin()),
                std::make_move_iterator(group.end()));
}

}  // namespace

int LocalFileImage(const std::string& name) {
    return transfer::IsRecordingFileName(name) ? IMG_VOICE : IMG_FILE;
}

LocalListing ListLocalFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    LocalListing listing;
    std::error_code ec;
    // With skip_permission_denied, a folder the user may not read gives an end iterator and no
    // error, so it is found and lists empty; any other error leaves found false.
    fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        return listing;
    }
    listing.found = true;
    // increment(ec) reports a failed step instead of throwing; the loop stops there and keeps the
    // entries already read.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            break;
        }
        std::error_code typeError;
        // is_directory follows links, so a link to a folder is entered as one.
        const bool directory = it->is_directory(typeError);
        // An entry whose type cannot be read counts as a file.
        listing.entries.push_back({it->path().filename().string(), directory && !typeError});
    }
    return listing;
}

std::vector<PaneRow> OrderLocalRows(const std::vector<LocalEntry>& entries) {
    std::vector<PaneRow> folders;
    std::vector<PaneRow> files;
    for (const LocalEntry& entry : entries) {
        if (entry.directory) {
            // Hidden folders are dropped here, but hidden files pass through to the file group.
            if (!IsHidden(entry.name)) {
                folders.push_back({entry.name, IMG_FOLDER});
            }
        } else {
            files.push_back({entry.name, LocalFileImage(entry.name)});
        }
    }
    std::vector<PaneRow> rows;
    rows.reserve(folders.size() + files.size());
    AppendOrdered(rows, std::move(folders));
    AppendOrdered(rows, std::move(files));
    return rows;
}

}  // namespace vp::ui
