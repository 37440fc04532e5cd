// What the command line names on the recorder: a recording "A005" (an
// extension as ls shows it, "A005.SP", may follow), a whole folder "A" to "D"
// or "Other", an Other file "Other/NAME", or "all" (every folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recorder_session.h"

namespace vp::cli {

struct RecorderItem {
    enum class Kind { File, Folder, OtherFile };
    Kind kind = Kind::File;
    int folder = 0;     // 1..5
    int number = 0;     // File: 1..100; filled in for OtherFile when resolved
    std::string name;   // OtherFile: the name on the recorder
    std::string typed;  // as given on the command line
};

// Parses one item; empty when it names nothing. "all" gives every folder
// (Other only when `otherPresent`).
std::vector<RecorderItem> ParseRecorderItem(std::string_view text, bool otherPresent);

// A voice folder letter or "Other" (any letter case) as a folder number 1..5.
std::optional<int> ParseFolderName(std::string_view text);

// Checks `item` against the directory: the file exists, the Other name is
// found (its number is filled in), the area Other exists. Other names must
// have been read. An empty result means the item is there; otherwise it says
// what is wrong.
std::string ResolveRecorderItem(const device::FolderTable& table, RecorderItem& item);

// "A", "Other": how folder `folder` is named on the command line.
std::string CommandLineFolderName(int folder);

}  // namespace vp::cli
