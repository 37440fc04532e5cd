/*
 * Erases selected files or folders on the recorder and reports each one's outcome. Both entry
 * points clip the selection to valid numbers and may ask one question covering several items. Then
 * prompts and lock checks decide, item by item, whether EraseOneFile sends the request, which is a
 * one-block read whose reply the session keeps. The directory is read again only after at least
 * one request went out, so numbers stay in step with the recorder.
 */
#include "recorder_erase.h"

#include <algorithm>

#include "dar_commands.h"
#include "message_text.h"
#include "platform/texts.h"
#include "recording_format.h"

namespace vp::transfer {
namespace {

using device::kFolderOther;

constexpr const char* kLockedCaption = "Locked File";

std::string FolderLabel(int folder) {
    return Quoted(FolderName(folder));
}

bool Ask(Prompter& prompter, const std::string& text) {
    return prompter.confirm(Text(TEXT_CONFIRM), text, PromptIcon::Question);
}

bool HasLockedEntry(const device::FolderTable& table, int folder) {
    for (int number = 1; number <= table.count(folder) && number <= device::kMaxFileNumber;
         ++number) {
        if (table.entry(folder, number)->locked) {
            return true;
        }
    }
    return false;
}

bool AnySent(const EraseReport& report) {
    return std::any_of(report.items.begin(), report.items.end(), [](const auto& item) {
        // A failed request still counts as sent, so the directory is reread after it too.
        return item.second == EraseOutcome::Erased || item.second == EraseOutcome::RequestFailed;
    });
}

// "%s %d %s": the one question for several items.
bool AskForAll(Prompter& prompter, int before, int n, int after) {
    return Ask(prompter, Spaced(Spaced(Text(before), std::to_string(n)), Text(after)));
}

// The numbers of `numbers` within first..last.
std::set<int> Within(const std::set<int>& numbers, int first, int last) {
    // Example: {0, 2, 9} within 1..5 gives {2}; for an empty folder last is 0 and the range is
    // empty.
    return {numbers.lower_bound(first), numbers.upper_bound(last)};
}

EraseReport NothingSelected(Prompter& prompter) {
    prompter.tell("", Text(TEXT_SELECT_FOLDER_OR_FILE_FIRST));
    EraseReport report;
    report.nothingSelected = true;
    return report;
}

EraseReport DeclineAll(const std::set<int>& numbers) {
    EraseReport report;
    for (const int number : numbers) {
        report.items.emplace_back(number, EraseOutcome::Declined);
    }
    return report;
}

EraseOutcome Send(device::RecorderSession& session, int folder, int number) {
    return EraseOneFile(session, folder, number) ? EraseOutcome::Erased
                                                 : EraseOutcome::RequestFailed;
}

EraseOutcome EraseEntry(device::RecorderSession& session, Prompter& prompter, int folder,
                        int number, bool askForThisFile) {
    const device::FolderEntry& entry = *session.table.entry(folder, number);
    // Only device modes 1-3 can be erased here; any other mode, Other entries included, is passed
    // over without a prompt.
    if (entry.mode < kDeviceSpeechLp || entry.mode > kDeviceSpeechHq) {
        return EraseOutcome::NotErasable;
    }
    // A locked recording is reported at once: asking first whether to erase
    // a file that will not be erased helps nobody.
    if (folder != kFolderOther && entry.locked) {
        const std::string label = Quoted(RecordingLabel(folder, number, entry.mode));
        const std::string text =
            Spaced(Spaced(Text(TEXT_WARN_THE_FILE), label), Text(TEXT_IS_LOCKED));
        prompter.tell(kLockedCaption, text, PromptIcon::Exclamation);
        return EraseOutcome::Locked;
    }
    if (askForThisFile) {
        const std::string question =
            folder == kFolderOther ? Text(TEXT_DELETE_FILE) + entry.name
                                   : Spaced(Text(TEXT_DELETE_FILE),
                                            LowerCaseRecordingLabel(folder, number, entry.mode));
        if (!Ask(prompter, question + Text(TEXT_QUESTION_MARK))) {
            return EraseOutcome::Declined;
        }
    }
    return Send(session, folder, number);
}

}  // namespace

bool EraseOneFile(device::RecorderSession& session, int folder, int number) {
    // The erase is requested by reading one block at the address DarEraseAddress gives for this
    // folder and number.
    std::vector<std::uint8_t> reply(device::DAR_BLOCK_SIZE, 0);
    int transferred = 0;
    const bool ok =
        device::DarReadBlocks(device::DarEraseAddress(folder, number), 1, reply, transferred);
    // The reply is handed to the session even when the read failed, and becomes the last device
    // reply.
    session.keepLastBuffer(std::move(reply), transferred);
    return ok;
}

bool EraseReport::allErased() const {
    // A report for an empty selection is never all erased.
    return !nothingSelected && std::all_of(items.begin(), items.end(), [](const auto& item) {
        return item.second == EraseOutcome::Erased;
    });
}

EraseReport EraseFiles(device::RecorderSession& session, Prompter& prompter, int folder,
                       const std::set<int>& entries, bool suppressConfirm) {
    // Entries outside 1..min(count, kMaxFileNumber) are dropped silently; for example {3, 7} with
    // 5 files keeps only {3}.
    const std::set<int> selected =
        Within(entries, 1, std::min(session.table.count(folder), device::kMaxFileNumber));
    if (selected.empty()) {
        return NothingSelected(prompter);
    }
    const int n = static_cast<int>(selected.size());
    // Several entries share one question unless it is suppressed; declining it marks every
    // selected entry Declined and sends nothing.
    if (n > 1 && !suppressConfirm &&
        !AskForAll(prompter, TEXT_DELETE_THE, n, TEXT_FILES_QUESTION)) {
        return DeclineAll(selected);
    }
    EraseReport report;
    // Descending order matters: erasing a file moves the later ones up by one, so erasing 3 before
    // 5 would leave number 5 naming a different file or none.
    for (auto number = selected.rbegin(); number != selected.rend(); ++number) {
        // The per-file question is asked only when exactly one entry is selected and confirmation
        // is not suppressed.
        const bool askForThisFile = n <= 1 && !suppressConfirm;
        report.items.emplace_back(*number,
                                  EraseEntry(session, prompter, folder, *number, askForThisFile));
    }
    if (AnySent(report)) {
        session.readDirectory();
    }
    return report;
}

EraseReport EraseFolders(device::RecorderSession& session, Prompter& prompter,
                         const std::set<int>& folders, bool suppressConfirm) {
    const std::set<int> selected = Within(folders, device::kFolderA, kFolderOther);
    if (selected.empty()) {
        return NothingSelected(prompter);
    }
    const int n = static_cast<int>(selected.size());
    if (n > 1 && !suppressConfirm &&
        !AskForAll(prompter, TEXT_DELETE_FILES_IN_THE, n, TEXT_FOLDERS_QUESTION)) {
        return DeclineAll(selected);
    }
    EraseReport report;
    for (const int folder : selected) {
        // A single folder is asked about even when suppressConfirm is set.
        if (n <= 1) {
            const std::string question =
                folder == kFolderOther
                    ? Text(TEXT_DELETE_MESSAGES_IN) + Quoted("Other") +
                          Text(TEXT_FOLDER_QUESTION_END)
                    : Spaced(Spaced(Text(TEXT_DELETE_MESSAGES_IN), FolderLabel(folder)),
                             Text(TEXT_FOLDER_QUESTION_END));
            if (!Ask(prompter, question)) {
                report.items.emplace_back(folder, EraseOutcome::Declined);
                continue;
            }
        }
        // Runs for every voice folder whatever suppressConfirm says, so a folder holding a locked
        // recording always needs its own yes; the Other folder skips this check.
        if (folder != kFolderOther && HasLockedEntry(session.table, folder) &&
            !Ask(prompter, Spaced(Spaced(Text(TEXT_LOCKED_FILES_IN), FolderLabel(folder)),
                                  Text(TEXT_DELETE_THEM_QUESTION)))) {
            report.items.emplace_back(folder, EraseOutcome::Declined);
            continue;
        }
        // File number 0 addresses the whole folder in one request.
        report.items.emplace_back(folder, Send(session, folder, 0));
    }
    if (AnySent(report)) {
        session.readDirectory();
    }
    return report;
}

}  // namespace vp::transfer
