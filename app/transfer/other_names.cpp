/*
 * Walks the Other area's entries 1..count, capped at kMaxFileNumber: one function asks the session
 * to read each entry's information, the other searches the names so read.
 */
#include "other_names.h"

#include "dar_commands.h"

namespace vp::transfer {

void ReadOtherNames(device::RecorderSession& session) {
    const int count = session.table.count(device::kFolderOther);
    for (int number = 1; number <= count && number <= device::kMaxFileNumber; ++number) {
        session.readOtherInformation(number);
    }
}

int FindOtherEntry(const device::FolderTable& table, const std::string& name) {
    const int count = table.count(device::kFolderOther);
    for (int number = 1; number <= count && number <= device::kMaxFileNumber; ++number) {
        if (table.entry(device::kFolderOther, number)->name == name) {
            return number;
        }
    }
    // 0 can mean "not found" because entry numbers start at 1.
    return 0;
}

}  // namespace vp::transfer
