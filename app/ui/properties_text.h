// The texts of the two "Properties" boxes: a recorder item's name, folder,
// type and length (or, in Other, its size), and a local file's name,
// location, size and, for a recording, its type and length. Lines are
// separated by "\r\n\n" as the boxes always showed them.
#pragma once

#include <optional>
#include <string>

#include "device/folder_table.h"

namespace vp::ui {

inline constexpr const char* kPropertiesLineBreak = "\r\n\n";

// Entry `number` of recorder folder `folder` (1..5); `label` is its row's label
// (an Other file's name). Nothing when there is no such entry.
std::optional<std::string> RecorderPropertiesText(const device::FolderTable& table, int folder,
                                                  int number, const std::string& label);

// The file `name` in the local folder `folder` (ending in "/").
std::string LocalPropertiesText(const std::string& folder, const std::string& name);

}  // namespace vp::ui
