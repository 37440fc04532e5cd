// What the file information block of an upload carries about the computer's
// file: its times, size, attribute byte and bare name, taken from an open
// file descriptor.
#pragma once

#include <optional>
#include <string>

#include "file_info_block.h"

namespace vp::transfer {

// The status of the open file `fd` named `name`; nothing when it cannot be had.
// Times are seconds since 1970 (creation falls back to the last change of the
// file where the file system keeps no birth time); the attribute byte is
// derived: archive for every file, read-only when the owner may not write,
// hidden for a name beginning with a dot.
std::optional<device::FileStatus> LocalFileStatus(int fd, const std::string& name);

}  // namespace vp::transfer
