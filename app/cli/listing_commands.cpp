// info and ls: what the recorder holds.
#include <cstdio>
#include <ostream>

#include "cli_commands.h"
#include "dar_commands.h"
#include "other_names.h"
#include "platform/texts.h"
#include "recorder_items.h"
#include "recording_format.h"
#include "safe_local_name.h"

namespace vp::cli {
namespace {

// The loops from kFolderA up to this value take in Other only when the recorder has that area.
int LastFolder(const device::FolderTable& table) {
    return table.otherPresent ? device::kFolderOther : device::kFolderD;
}

// Prints one line per folder: the name left-aligned in ten columns, then the count in three.
void PrintFolderCounts(std::ostream& out, const device::FolderTable& table) {
    char line[64];
    for (int folder = device::kFolderA; folder <= LastFolder(table); ++folder) {
        std::snprintf(line, sizeof line, "%-10s %3d\n", transfer::FolderName(folder).c_str(),
                      table.count(folder));
        out << line;
    }
}

// Lists entries from 1 up to the folder's count, never beyond kMaxFileNumber. Each line gives the
// mode name, the raw length, and the play time as minutes:seconds, so 125 seconds prints 02:05.
void PrintRecordings(std::ostream& out, const device::FolderTable& table, int folder) {
    char line[128];
    for (int number = 1; number <= table.count(folder) && number <= device::kMaxFileNumber;
         ++number) {
        const device::FolderEntry& entry = *table.entry(folder, number);
        const std::string name = transfer::RecordingLabel(folder, number, entry.mode);
        const int seconds = transfer::RecordingSeconds(entry.length, entry.mode);
        std::snprintf(line, sizeof line, "%-8s %-10s %10d  %02d:%02d%s\n", name.c_str(),
                      transfer::DeviceModeName(entry.mode), entry.length, seconds / 60,
                      seconds % 60, entry.locked ? "  locked" : "");
        out << line;
    }
}

// Other names must have been read already; RunList does that just before calling this.
void PrintOtherFiles(std::ostream& out, const device::FolderTable& table) {
    char size[32];
    for (int number = 1;
         number <= table.count(device::kFolderOther) && number <= device::kMaxFileNumber;
         ++number) {
        const device::FolderEntry& entry = *table.entry(device::kFolderOther, number);
        std::snprintf(size, sizeof size, "%10d  ", entry.size);
        out << size << transfer::PrintableName(entry.name) << "\n";
    }
}

}  // namespace

int RunInfo(CliContext& context) {
    const device::FolderTable& table = context.session.table;
    std::ostream& out = context.io.out;
    out << "Voice Parlex! " << Text(TEXT_CONNECTED) << "\n";
    out << device::FreeSpaceText(table.freeSpace) << "\n";
    PrintFolderCounts(out, table);
    char total[32];
    // The total is the table's own totalFiles, not a sum of the counts printed above.
    std::snprintf(total, sizeof total, "%-10s %3u\n", "Total", table.totalFiles);
    out << total;
    return kExitDone;
}

int RunList(CliContext& context) {
    device::FolderTable& table = context.session.table;
    // With no argument, ls gives the same per-folder counts as info, without its header lines.
    if (context.line.args.empty()) {
        PrintFolderCounts(context.io.out, table);
        return kExitDone;
    }
    const int folder = *ParseFolderName(context.line.args[0]);
    if (folder == device::kFolderOther) {
        if (!table.otherPresent) {
            context.io.err << "voiceparlex-cli: the recorder has no area Other\n";
            return kExitFailed;
        }
        // Names of Other files are read from the recorder only when they are about to be shown.
        transfer::ReadOtherNames(context.session);
        PrintOtherFiles(context.io.out, table);
    } else {
        PrintRecordings(context.io.out, table, folder);
    }
    return kExitDone;
}

}  // namespace vp::cli
