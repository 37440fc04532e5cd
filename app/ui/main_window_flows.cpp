/*
 * Carries out the main window's file-manager commands on the two panes, reading and changing the
 * MainWindow's cut/copy record, panes and recorder session. Cut and Copy store the selected labels
 * (and recorder lengths); Paste reopens the source folder, reselects those rows with FindSavedRows
 * and then runs Save or the upload. Saves to the computer go through the CopySequencer, which
 * reports back through localFilesChanged and copyFinished. Uploads, audio imports and playback
 * copies run inside one runWithProgressWindow call. Every transfer, erase and format first checks
 * busy(), and a move erases only the items reported as copied.
 */
#include "main_window_flows.h"

#include <algorithm>
#include <set>

#include "command_ids.h"
#include "device/dar_commands.h"
#include "erase_flows.h"
#include "main_window.h"
#include "platform/system_language.h"
#include "platform/texts.h"
#include "properties_text.h"
#include "transfer/audio_upload.h"
#include "transfer/download.h"
#include "transfer/format.h"
#include "transfer/upload.h"

namespace vp::ui {
namespace {

constexpr const char* kPasteToLocalDisk = "Please paste to local disk.";
constexpr const char* kPasteToRecorder = "Please paste to Voice Parlex!";

// Only voice recordings and plain files count as files here; folder and drive rows fail this test.
bool IsFileImage(int image) {
    return image == IMG_VOICE || image == IMG_FILE;
}

// The selected rows without the "up" row of a folder.
std::vector<int> SelectedItems(const PaneModel& model, bool insideFolder) {
    // Inside a folder, row 0 is the "up" row, so std::erase drops it from the selection; at the
    // folder list every row is a folder and all rows are kept.
    std::vector<int> rows = model.selectedRows();
    if (insideFolder) {
        std::erase(rows, 0);
    }
    return rows;
}

}  // namespace

// For each saved item, the rows are scanned from the top and the first row not yet taken with the
// same label wins, which matches duplicate labels one to one. A length below 0 matches on label
// only, and lengthOf is never called for it. Example: two saved items {"a",-1} over rows
// "a","b","a" give rows 0 and 2. Items with no match are skipped, and the std::set returns the
// rows in ascending order.
std::vector<int> FindSavedRows(const PaneModel& model, const std::vector<SavedRow>& saved,
                               const std::function<std::int64_t(int row)>& lengthOf) {
    std::set<int> found;
    for (const SavedRow& item : saved) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (!found.contains(row) && model.row(row).label == item.label &&
                (item.length < 0 || lengthOf(row) == item.length)) {
                found.insert(row);
                break;
            }
        }
    }
    return {found.begin(), found.end()};
}

// The sequencer is handed this object as its listener, so its completion calls come back to
// localFilesChanged and copyFinished.
MainWindowFlows::MainWindowFlows(MainWindow& window, FlowServices services)
    : window_(window),
      services_(services),
      sequencer_(window.session(), services.prompter, services.queue, services.progressWindows,
                 *this) {}

std::int64_t MainWindowFlows::recorderRowLength(int row) const {
    const RecorderPane& pane = window_.recorderPane();
    const int number = pane.entryAtRow(row);
    const device::FolderEntry* entry = window_.session().table.entry(pane.currentFolder(), number);
    // Row 0 ("up"), folder-list rows and rows without a table entry give -1, which FindSavedRows
    // treats as "match by label only".
    return entry != nullptr && number != 0 ? entry->length : -1;
}

// Cut and Copy: the record of what the focused pane has selected.
void MainWindowFlows::record(PaneSide pane, bool cut) {
    // A new record is refused while a transfer runs, so the record in use by a paste cannot change
    // under it.
    if (busy()) {
        return;
    }
    CutCopyState& state = window_.cutCopyState();
    // Cut and Copy are exclusive, and the previous rows are cleared, so each Cut or Copy replaces
    // the whole record.
    state.copyPending = !cut;
    state.cutPending = cut;
    state.source = pane;
    state.savedRows.clear();
    if (pane == PaneSide::Recorder) {
        const RecorderPane& recorder = window_.recorderPane();
        state.savedFolder = recorder.currentFolder();
        for (int row : SelectedItems(recorder.model(), recorder.currentFolder() != kFolderList)) {
            state.savedRows.push_back(
                {row, recorder.model().row(row).label, recorderRowLength(row)});
        }
    } else {
        const LocalPane& local = window_.localPane();
        state.savedLocalFolder = local.localFolder();
        // The local pane's selection is not stripped of row 0 here; only the image test below
        // decides which rows are recorded.
        for (int row : local.model().selectedRows()) {
            const PaneRow& item = local.model().row(row);
            if (IsFileImage(item.image)) {  // folders are never recorded
                state.savedRows.push_back({row, item.label, -1});
            }
        }
    }
    // Only the first kMaxSavedRows recorded rows are kept, in selection order.
    if (state.savedRows.size() > CutCopyState::kMaxSavedRows) {
        state.savedRows.resize(CutCopyState::kMaxSavedRows);
    }
    // The menu is refreshed so that Paste reflects the new pending record.
    window_.updateMenuState();
}

void MainWindowFlows::paste(PaneSide pane) {
    if (busy() || !window_.cutCopyState().pending()) {
        return;
    }
    // `pane` is the paste target. Pasting back into the source pane only tells the user to paste
    // into the other side, e.g. a recorder Copy pasted into the recorder shows kPasteToLocalDisk.
    if (window_.cutCopyState().source == pane) {  // back where the items came from
        services_.prompter.tell("",
                                pane == PaneSide::Recorder ? kPasteToLocalDisk : kPasteToRecorder);
    } else if (pane == PaneSide::Recorder) {
        pasteIntoRecorder();
    } else {
        pasteIntoLocal();
    }
}

void MainWindowFlows::pasteIntoRecorder() {
    const CutCopyState& state = window_.cutCopyState();
    LocalPane& local = window_.localPane();
    // The local pane is returned to the recorded folder and refilled before the rows are looked
    // up, because upload() reads the current local selection. Files renamed or removed since the
    // Copy are simply not selected.
    local.setLocalFolder(state.savedLocalFolder);
    local.fill();
    local.model().setSelectedRows(
        FindSavedRows(local.model(), state.savedRows, [](int) { return -1; }));
    upload(/*move=*/state.cutPending);
}

void MainWindowFlows::pasteIntoLocal() {
    const CutCopyState& state = window_.cutCopyState();
    RecorderPane& recorder = window_.recorderPane();
    if (state.savedFolder == kFolderList) {
        recorder.showFolderList();
    } else {
        recorder.openFolder(state.savedFolder);
    }
    // Recorder rows must match label and stored length, so an entry renamed to a recorded label
    // with a different length is not picked up.
    recorder.model().setSelectedRows(FindSavedRows(
        recorder.model(), state.savedRows, [this](int row) { return recorderRowLength(row); }));
    recorder.updateMenuState();
    // A Cut becomes a move, so the recorder entries are erased after a complete copy.
    save(/*move=*/state.cutPending);
}

void MainWindowFlows::runWithProgressWindow(
    const std::function<void(CopyProgressWindow&)>& transfer) {
    // While the flag is set, busy() is true, so no other command starts a transfer from inside the
    // progress window's message handling.
    transferring_ = true;
    const std::unique_ptr<CopyProgressWindow> window =
        services_.progressWindows.create([this] { sequencer_.handleMessage(WM_COPY_CANCELLED); });
    transfer(*window);
    transferring_ = false;
}

bool MainWindowFlows::beginTransferFrom(PaneSide from) {
    if (busy()) {
        return false;
    }
    CutCopyState& state = window_.cutCopyState();
    // A record from the same pane is kept; one from the other pane is dropped. Example: a local
    // Copy followed by a recorder Save clears the copy flags.
    if (state.pending() && state.source != from) {
        state.clearFlags();  // a pending record of the other pane's items is dropped
    }
    return true;
}

// "&Save": the recorder selection into the local folder, one file at a time.
void MainWindowFlows::save(bool move) {
    if (!beginTransferFrom(PaneSide::Recorder)) {
        return;
    }
    const LocalPane& local = window_.localPane();
    if (local.atMyComputer()) {
        services_.prompter.tell("", Text(TEXT_SELECT_DESTINATION_FIRST));
        return;
    }
    const RecorderPane& recorder = window_.recorderPane();
    const int folder = recorder.currentFolder();
    const std::vector<int> rows = SelectedItems(recorder.model(), folder != kFolderList);
    if (rows.empty()) {
        services_.prompter.tell("", Text(TEXT_SELECT_FOLDER_OR_FILE_FIRST));
        return;
    }
    CopyJob job;
    job.destination = local.localFolder();
    job.move = move;
    // At the folder list, every row is a whole folder, so "several" is forced on. Inside a folder
    // it depends on the row count, e.g. 2 selected rows give several = true.
    job.several = rows.size() >= 2;
    if (folder == kFolderList) {
        for (int row : rows) {
            // Folder rows map to folder numbers one above their row: row 0 is folder 1.
            job.folders.push_back(row + 1);
        }
        job.several = true;
    } else {
        job.folder = folder;
        for (int row : rows) {
            // Rows without an entry number (0) are left out of the job.
            if (const int number = recorder.entryAtRow(row); number != 0) {
                job.entries.push_back(number);
            }
        }
    }
    // The sequencer carries the copy on from here; its listener calls refill the pane and, for a
    // move, erase the sources.
    sequencer_.start(std::move(job));
    services_.surface.changed();
}

void MainWindowFlows::localFilesChanged() {
    window_.localPane().fill();
    services_.surface.changed();
}

void MainWindowFlows::copyFinished(const CopyResult& result) {
    // Only a move erases, and cutPending is cleared afterwards so a second Paste cannot move the
    // same items again.
    if (result.move) {
        eraseMovedEntries(result);
        window_.cutCopyState().cutPending = false;  // the move is over
    }
    window_.localPane().fill();
    window_.updateMenuState();
    services_.surface.changed();
}

// The end of a move from the recorder: the entries that arrived complete go,
// without the general question (a single folder is still asked about).
void MainWindowFlows::eraseMovedEntries(const CopyResult& result) {
    device::RecorderSession& session = window_.session();
    // With the recorder gone, nothing is erased and the copied originals stay.
    if (!session.connected) {
        return;
    }
    const MoveErasure plan = PlanMoveErasure(session.table, result);
    if (plan.empty()) {
        return;
    }
    CutCopyState& state = window_.cutCopyState();
    // The record's flag is raised for the length of these erases, which are also passed true
    // directly, and it is lowered again afterwards.
    state.suppressConfirm = true;
    bool sent = false;
    for (const auto& [folder, numbers] : plan.entries) {
        // `sent` records whether any erase request reached the device; it decides below whether
        // the open folder is read again.
        sent |= SentAnyRequest(
            transfer::EraseFiles(session, services_.prompter, folder, numbers, true));
    }
    if (!plan.wholeFolders.empty()) {
        sent |= SentAnyRequest(
            transfer::EraseFolders(session, services_.prompter, plan.wholeFolders, true));
    }
    state.suppressConfirm = false;
    RecorderPane& recorder = window_.recorderPane();
    // The pane's directory is marked as read elsewhere even when nothing was sent, and an open
    // folder is reopened only if a request went out.
    recorder.directoryReadElsewhere();
    if (sent && recorder.currentFolder() != kFolderList) {
        recorder.openFolder(recorder.currentFolder());
    }
}

// Copying the local selection into the open recorder folder.
void MainWindowFlows::upload(bool move) {
    if (!beginTransferFrom(PaneSide::Local)) {
        return;
    }
    CutCopyState& state = window_.cutCopyState();
    LocalPane& local = window_.localPane();
    std::vector<std::string> names;
    if (!local.atMyComputer()) {
        // Row 0 is treated as the "up" row and skipped. At My Computer nothing is collected, so
        // drives are never uploaded.
        for (int row : SelectedItems(local.model(), /*insideFolder=*/true)) {
            names.push_back(local.model().row(row).label);
        }
    }
    if (names.empty()) {
        return;
    }
    std::vector<std::filesystem::path> items;
    for (const std::string& name : names) {
        // The name is appended straight onto the folder text; no separator is added here.
        items.emplace_back(local.localFolder() + name);
    }
    RecorderPane& recorder = window_.recorderPane();
    const int folder = recorder.currentFolder();
    std::vector<transfer::UploadItemOutcome> outcomes;
    runWithProgressWindow([&](CopyProgressWindow& window) {
        outcomes =
            transfer::UploadSelection(window_.session(), services_.prompter, window, folder, items);
    });
    // The folder is reopened later, not at once, so the pane shows what arrived.
    recorder.openFolderLater(folder);
    if (move) {
        // Only what arrived on the recorder leaves the computer.
        std::vector<std::string> uploaded;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Outcomes are paired with names by index. Example: names a,b,c with outcomes
            // Uploaded, failed, Uploaded erase only a and c.
            if (outcomes[i] == transfer::UploadItemOutcome::Uploaded) {
                uploaded.push_back(names[i]);
            }
        }
        // The local erase runs with suppressConfirm raised, so moved files go without the usual
        // question.
        state.suppressConfirm = true;
        EraseLocalItems(services_.prompter, local.localFolder(), uploaded, true);
        state.suppressConfirm = false;
        state.cutPending = false;
        local.fill();
    }
    window_.updateMenuState();
    services_.surface.changed();
}

void MainWindowFlows::erase(PaneSide pane, EraseCommand command) {
    if (busy()) {
        return;
    }
    RecorderPane& recorder = window_.recorderPane();
    const bool insideFolder = recorder.currentFolder() != kFolderList;
    switch (command) {
        case EraseCommand::Selection:
        case EraseCommand::File:
            // Selection and File both erase the focused pane's selection.
            pane == PaneSide::Recorder ? eraseRecorderSelection() : eraseLocalSelection();
            break;
        case EraseCommand::Folder:
            // Folder erasing applies only to the recorder pane; in the local pane it does nothing
            // except refresh the menu.
            if (pane != PaneSide::Recorder) {
                break;
            }
            if (insideFolder) {
                // Inside a folder, "Erase Folder" selects every entry row past the "up" row and
                // erases them as files. At the folder list, the selected folders themselves are
                // erased.
                recorder.model().selectAllFrom(1);  // as "Erase All"
            }
            eraseRecorderSelection();
            break;
        case EraseCommand::All:
            // Row 0 is included only at the folder list, where it is a folder rather than "up".
            recorder.model().selectAllFrom(insideFolder ? 1 : 0);
            eraseRecorderSelection();
            break;
    }
    window_.updateMenuState();
    services_.surface.changed();
}

void MainWindowFlows::eraseRecorderSelection() {
    RecorderPane& recorder = window_.recorderPane();
    device::RecorderSession& session = window_.session();
    const int folder = recorder.currentFolder();
    // The flag is raised only while a move erases, so a user's Delete still asks for confirmation.
    const bool suppressConfirm = window_.cutCopyState().suppressConfirm;
    if (folder == kFolderList) {
        std::set<int> folders;
        for (int row : recorder.model().selectedRows()) {
            // As in save(), folder rows map to folder numbers one above their row.
            folders.insert(row + 1);
        }
        transfer::EraseFolders(session, services_.prompter, folders, suppressConfirm);
        recorder.directoryReadElsewhere();  // the folder list itself is not rebuilt
        return;
    }
    std::set<int> entries;
    for (int row : SelectedItems(recorder.model(), /*insideFolder=*/true)) {
        if (const int number = recorder.entryAtRow(row); number != 0) {
            entries.insert(number);
        }
    }
    const transfer::EraseReport report =
        transfer::EraseFiles(session, services_.prompter, folder, entries, suppressConfirm);
    // The folder is read again only when a request reached the device; a refused or cancelled
    // erase leaves the pane as it is.
    if (SentAnyRequest(report)) {
        recorder.directoryReadElsewhere();
        recorder.openFolder(folder);
    }
}

void MainWindowFlows::eraseLocalSelection() {
    LocalPane& local = window_.localPane();
    if (local.atMyComputer()) {
        return;  // drives are not erased
    }
    std::vector<std::string> names;
    for (int row : SelectedItems(local.model(), /*insideFolder=*/true)) {
        names.push_back(local.model().row(row).label);
    }
    if (names.empty()) {
        return;
    }
    // The first name becomes the pane's selected local name before the erase is asked about.
    local.setSelectedLocalName(names.front());
    if (EraseLocalItems(services_.prompter, local.localFolder(), names,
                        window_.cutCopyState().suppressConfirm)) {
        // The list is refilled only when EraseLocalItems reports true.
        local.fill();
    }
}

void MainWindowFlows::format() {
    if (busy()) {
        return;
    }
    const transfer::FormatOutcome outcome = transfer::FormatRecorder(
        window_.session(), services_.prompter, [this] { services_.flashWriter.runModal(); });
    if (outcome == transfer::FormatOutcome::FlashWriterRan) {
        RecorderPane& recorder = window_.recorderPane();
        recorder.directoryReadElsewhere();
        recorder.showFolderList();
    }
    window_.updateMenuState();
    services_.surface.changed();
}

// File "Import Audio...": a WAV file coded in a speech mode of the user's
// choice and copied into the open voice folder, with the upload's own checks
// and messages. A voice folder takes only recordings, so the recorder pane
// must show one of A to D.
void MainWindowFlows::importAudio() {
    if (busy()) {
        return;
    }
    device::RecorderSession& session = window_.session();
    // Checks run in order: busy, connection, a voice folder open, the file chooser, then the
    // transfer start.
    if (!session.connected) {
        services_.prompter.tell("", std::string("Voice Parlex! ") + Text(TEXT_NOT_CONNECTED));
        return;
    }
    RecorderPane& recorder = window_.recorderPane();
    const int folder = recorder.currentFolder();
    if (folder < device::kFolderA || folder > device::kFolderD) {
        services_.prompter.tell("", ImportNeedsVoiceFolderText(), PromptIcon::Information);
        return;
    }
    const std::optional<AudioImportChoice> choice =
        services_.surface.chooseAudioToImport(transfer::SuggestedImportMode(session.table, folder));
    // Cancelling the chooser leaves the cut/copy record alone; only a chosen file drops a pending
    // record of recorder items.
    if (!choice || !beginTransferFrom(PaneSide::Local)) {
        return;
    }
    runWithProgressWindow([&](CopyProgressWindow& window) {
        transfer::ImportAudioToRecorder(session, services_.prompter, window, choice->wav,
                                        choice->fileMode, folder);
    });
    recorder.openFolderLater(folder);
    window_.updateMenuState();
    services_.surface.changed();
}

std::string ImportNeedsVoiceFolderText() {
    // The Japanese text is used when the system language is Japanese; otherwise the English one.
    return IsJapanese() ? "音声を取り込むには、先にA,B,C,Dフォルダのいずれかを開いて下さい。"
                        : "Please open Folder A, B, C or D first: imported audio becomes a "
                          "recording there.";
}

void MainWindowFlows::properties(PaneSide pane) {
    if (pane == PaneSide::Recorder) {
        recorderProperties();
    } else {
        localProperties();
    }
}

void MainWindowFlows::recorderProperties() {
    RecorderPane& recorder = window_.recorderPane();
    device::RecorderSession& session = window_.session();
    const int folder = recorder.currentFolder();
    const int number = recorder.selectedEntry();
    // A selection counts only from row 1, so the "up" row alone never opens a properties box.
    const bool rowSelected = recorder.model().firstSelectedFrom(1).has_value();
    device::FolderEntry* entry = session.table.entry(folder, number);
    std::optional<std::string> text;
    if (rowSelected && folder != kFolderList && number != 0 && entry != nullptr) {
        if (folder == kOtherFolder && entry->name.empty()) {
            // An "other" folder entry with an empty name is read from the device first, so the box
            // has its details.
            session.readOtherInformation(number);  // not read since the last directory read
        }
        // The pane's label is preferred; the stored name is used when the entry's row is not a
        // valid row of the model.
        const std::string label = recorder.model().validRow(entry->row)
                                      ? recorder.model().row(entry->row).label
                                      : entry->name;
        text = RecorderPropertiesText(session.table, folder, number, label);
    }
    if (!text) {
        services_.prompter.tell("", Text(TEXT_SELECT_FILE_FIRST));
        return;
    }
    services_.prompter.tell(Text(TEXT_PROPERTIES), *text, PromptIcon::Information);
}

void MainWindowFlows::localProperties() {
    const LocalPane& local = window_.localPane();
    // At My Computer, or with no selected name, nothing is shown and the user is not told.
    if (local.atMyComputer() || local.selectedLocalName().empty()) {
        return;
    }
    services_.prompter.tell(Text(TEXT_PROPERTIES),
                            LocalPropertiesText(local.localFolder(), local.selectedLocalName()),
                            PromptIcon::Information);
}

void MainWindowFlows::playRecorderRecording(int folder, int number) {
    // Playing from the recorder first copies the recording, so it waits its turn like any other
    // transfer; the local case below plays the file directly.
    if (busy()) {
        return;
    }
    std::optional<transfer::RecorderPlayback> playback;
    runWithProgressWindow([&](CopyProgressWindow& window) {
        playback = transfer::PrepareRecorderPlayback(window_.session(), services_.prompter, window,
                                                     folder, number);
    });
    // The player is started only when the copy produced a playback; otherwise the transfer's own
    // messages are all the user sees.
    if (playback) {
        services_.player.play(playback->path, playback->title);
    }
}

void MainWindowFlows::playLocalRecording(const std::filesystem::path& file) {
    // Local files are played under an empty title.
    services_.player.play(file, "");
}

}  // namespace vp::ui
