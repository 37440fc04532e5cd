// Names of the files in the recorder's area Other. The directory does not
// carry them; each one is read from the file's information block, and every
// directory read forgets them again.
#pragma once

#include <string>

#include "recorder_session.h"

namespace vp::transfer {

// Reads the information block of every Other entry (1..count).
void ReadOtherNames(device::RecorderSession& session);

// The number of the first Other entry named exactly `name` (case-sensitive),
// or 0 when none is. Uses the names as last read.
int FindOtherEntry(const device::FolderTable& table, const std::string& name);

}  // namespace vp::transfer
