/*
 * Builds the recorder pane's title, rows and menu states from the session's FolderTable.
 * currentFolder_ is 0 for the folder list, 1 to 4 for the voice folders and 5 for "Other".
 * Entering a folder sets the title and menus and adds the "up" item; fill() then adds the entries
 * at once or on a one-tick timer, and refreshPending_ makes input handlers return while that timer
 * waits. Each "Other" entry records the model row it landed on, which rowToEntry and entryAtRow
 * use to map rows back to entry numbers. selectedEntry_ holds the entry last picked by a menu
 * update, a right click, a double click or rowToEntry.
 */
#include "recorder_pane.h"

#include "command_ids.h"
#include "device/dar_commands.h"
#include "platform/texts.h"
#include "transfer/recording_format.h"

namespace vp::ui {

// Folder 0 gives the bare title and 5 gives "[OTHER]"; any other value is passed to FolderLetter
// unchecked.
std::string RecorderPaneTitle(int folder) {
    if (folder == kFolderList) {
        return kRecorderTitle;
    }
    if (folder == kOtherFolder) {
        return std::string(kRecorderTitle) + " - [OTHER]";
    }
    return std::string(kRecorderTitle) + " - [FOLDER " + device::FolderLetter(folder) + "]";
}

std::string UnreadableOtherLabel(int number) {
    return "(unreadable item " + std::to_string(number) + ")";
}

RecorderPane::RecorderPane(device::RecorderSession& session, MenuState& mainMenu,
                           const CutCopyState& cutCopy, FileManagerFlows& flows,
                           MessageQueue& queue, Prompter& prompter, WindowSurface& surface)
    : session_(session),
      mainMenu_(mainMenu),
      cutCopy_(cutCopy),
      flows_(flows),
      queue_(queue),
      prompter_(prompter),
      surface_(surface),
      title_(kRecorderTitle) {}

// Stopping the device-list timer keeps a fill queued by openFolderLater from running later.
void RecorderPane::resetFlags() {
    refreshPending_ = false;
    hasOther_ = false;
    queue_.stopTimer(TIMER_DEVICE_LIST);
}

void RecorderPane::readDirectory() {
    session_.readDirectory();
    directoryReadElsewhere();
}

// Only a valid table updates the flags, so after a failed read the folder list keeps showing what
// the last good read found.
void RecorderPane::directoryReadElsewhere() {
    if (session_.table.directoryValid) {
        directoryValid_ = true;
        hasOther_ = session_.table.otherPresent;
    }
}

// Return is disabled at the top level, and the list stays empty until a valid directory has been
// read.
void RecorderPane::showFolderList() {
    mainMenu_.disable(CMD_RETURN);
    title_ = RecorderPaneTitle(kFolderList);
    currentFolder_ = kFolderList;
    model_.clear();
    if (!directoryValid_) {
        return;
    }
    // The "Other" row is listed only when the last valid directory reported that area.
    const int lastFolder = hasOther_ ? kOtherFolder : device::kFolderD;
    for (int folder = device::kFolderA; folder <= lastFolder; ++folder) {
        model_.add({transfer::FolderName(folder), IMG_FOLDER});
    }
}

// Paste is disabled and then enabled again only when the cut/copy state holds local items. The
// empty-labelled item is the one that updateMenuState, contextMenu and doubleClick treat as row 0,
// the "up" item.
void RecorderPane::enterFolder(int folder) {
    mainMenu_.enable(CMD_RETURN);
    mainMenu_.disable(CMD_OPEN);
    mainMenu_.disable(CMD_CUT);
    mainMenu_.disable(CMD_COPY);
    mainMenu_.disable(CMD_PASTE);
    enablePasteForLocalItems(mainMenu_);
    title_ = RecorderPaneTitle(folder);
    currentFolder_ = folder;
    model_.clear();
    model_.add({"", IMG_UP});
}

// Values outside kFolderA..kOtherFolder leave the pane unchanged.
void RecorderPane::openFolder(int folder) {
    if (folder < device::kFolderA || folder > kOtherFolder) {
        return;
    }
    enterFolder(folder);
    fill();
}

// The callback stops its own timer first, so it fires only once. It calls surface_.changed()
// because the fill happens after the caller has already redrawn.
void RecorderPane::openFolderLater(int folder) {
    if (folder < device::kFolderA || folder > kOtherFolder) {
        return;
    }
    enterFolder(folder);
    refreshPending_ = true;
    queue_.startTimer(TIMER_DEVICE_LIST, 1, [this] {
        queue_.stopTimer(TIMER_DEVICE_LIST);
        fill();
        surface_.changed();
    });
}

// The folder list matches neither branch, so only the busy cursor and the cleared refreshPending_
// take effect for it.
void RecorderPane::fill() {
    surface_.setBusy(true);
    if (currentFolder_ == kOtherFolder) {
        fillOther();
    } else if (insideVoiceFolder()) {
        fillVoiceFolder();
    }
    refreshPending_ = false;
    surface_.setBusy(false);
}

// Null entries are skipped, so the folder can show fewer rows than count(). Locked recordings get
// the locked icon.
void RecorderPane::fillVoiceFolder() {
    const int count = session_.table.count(currentFolder_);
    for (int number = 1; number <= count; ++number) {
        const device::FolderEntry* entry = session_.table.entry(currentFolder_, number);
        if (entry == nullptr) {
            continue;
        }
        model_.add({transfer::RecordingLabel(currentFolder_, number, entry->mode),
                    entry->locked ? IMG_LOCKED : IMG_VOICE});
    }
}

void RecorderPane::fillOther() {
    const int count = session_.table.count(kOtherFolder);
    for (int number = 1; number <= count; ++number) {
        device::FolderEntry* entry = session_.table.entry(kOtherFolder, number);
        if (entry == nullptr) {
            continue;
        }
        // The information block is read before entry->name is used, and an empty name gets the
        // unreadable label.
        session_.readOtherInformation(number);
        const std::string label = entry->name.empty() ? UnreadableOtherLabel(number) : entry->name;
        const int row = model_.add({label, IMG_FILE});
        // Example: entries 1 and 2 sit at rows 1 and 2, and entry 3 sorts in at row 1; the loop
        // below moves entries 1 and 2 to rows 2 and 3.
        entry->row = row;
        // The list sorts itself: every earlier item at or after the new row moved down one.
        for (int earlier = 1; earlier < number; ++earlier) {
            device::FolderEntry* moved = session_.table.entry(kOtherFolder, earlier);
            if (moved != nullptr && moved->row >= row) {
                ++moved->row;
            }
        }
    }
}

// This is a linear search over all "Other" entries. selectedEntry_ is overwritten even on a miss,
// which leaves it at 0.
int RecorderPane::rowToEntry(int row) {
    selectedEntry_ = 0;
    const int count = session_.table.count(kOtherFolder);
    for (int number = 1; number <= count; ++number) {
        const device::FolderEntry* entry = session_.table.entry(kOtherFolder, number);
        if (entry != nullptr && entry->row == row) {
            selectedEntry_ = number;
            break;
        }
    }
    return selectedEntry_;
}

// Row 0 and rows the model does not hold give 0. In a voice folder, row n is taken as recording n
// if n is within the folder's count.
int RecorderPane::entryAtRow(int row) const {
    if (!insideFolder() || row < 1 || !model_.validRow(row)) {
        return 0;
    }
    if (currentFolder_ != kOtherFolder) {
        return row <= session_.table.count(currentFolder_) ? row : 0;
    }
    const int count = session_.table.count(kOtherFolder);
    for (int number = 1; number <= count; ++number) {
        const device::FolderEntry* entry = session_.table.entry(kOtherFolder, number);
        if (entry != nullptr && entry->row == row) {
            return number;
        }
    }
    return 0;
}

void RecorderPane::enablePasteForLocalItems(MenuState& menu) const {
    if (cutCopy_.holdsLocalItems()) {
        menu.enable(CMD_PASTE);
    }
}

void RecorderPane::updateMenuState() {
    if (refreshPending_ || !session_.connected) {
        return;
    }
    // If the first selected row is the "up" item inside a folder, the search is repeated from row
    // 1, so selecting only "up" counts as no selection.
    std::optional<int> sel = model_.firstSelectedFrom(0);
    if (sel == 0 && insideFolder()) {
        sel = model_.firstSelectedFrom(1);  // the "up" item does not count
    }
    // Every command is first reset to a baseline, and the cases below then enable what applies.
    for (int command :
         {CMD_OPEN, CMD_RETURN, CMD_PROPERTIES, CMD_CUT, CMD_COPY, CMD_PASTE, CMD_ERASE_FILE}) {
        mainMenu_.disable(command);
    }
    for (int command : {CMD_ERASE_FOLDER, CMD_ERASE_ALL, CMD_FORMAT}) {
        mainMenu_.enable(command);
    }
    if (sel) {
        mainMenu_.enable(CMD_CUT);
        mainMenu_.enable(CMD_COPY);
    }
    enablePasteForLocalItems(mainMenu_);
    if (insideFolder()) {
        mainMenu_.enable(CMD_RETURN);
        if (sel) {
            mainMenu_.enable(CMD_ERASE_FILE);
        }
    } else if (!sel) {
        mainMenu_.disable(CMD_ERASE_FOLDER);
    }
    if (sel) {
        // At the folder list this stores the row index, not a folder number. In "Other" it stores
        // the entry number found for the row.
        selectedEntry_ = currentFolder_ == kOtherFolder ? rowToEntry(*sel) : *sel;
        if (insideFolder() && *sel != 0) {
            mainMenu_.enable(CMD_PROPERTIES);
        }
        if (currentFolder_ != kOtherFolder) {
            mainMenu_.enable(CMD_OPEN);
        }
    }
}

// The main menu is updated first so that it matches the selection the right click made. At the
// folder list, a click on empty space shows no menu. Inside a folder, empty space gives a menu
// with the item commands disabled.
std::optional<MenuState> RecorderPane::contextMenu(std::optional<int> row) {
    if (refreshPending_) {
        return std::nullopt;
    }
    updateMenuState();
    MenuState menu = InitialRecorderContextMenu();
    if (insideFolder()) {
        if (row == 0) {
            return std::nullopt;  // the "up" item has no menu
        }
        enablePasteForLocalItems(menu);
        if (!row) {
            for (int command : {CMD_RECORDER_OPEN, CMD_RECORDER_SAVE, CMD_RECORDER_ERASE,
                                CMD_RECORDER_PROPERTIES}) {
                menu.disable(command);
            }
            return menu;
        }
        menu.enable(CMD_COPY);
        menu.enable(CMD_CUT);
        if (currentFolder_ == kOtherFolder) {
            rowToEntry(*row);
            menu.disable(CMD_RECORDER_OPEN);
        } else {
            selectedEntry_ = *row;
        }
        return menu;
    }
    menu.disable(CMD_RECORDER_OPEN);
    menu.disable(CMD_RECORDER_PROPERTIES);
    if (!row) {
        return std::nullopt;
    }
    menu.enable(CMD_COPY);
    menu.enable(CMD_CUT);
    selectedEntry_ = *row;
    return menu;
}

// At the folder list, row r opens folder r + 1. Inside a folder, "up" returns to the list, a voice
// row plays its recording, and an "Other" row shows the properties of the entry rowToEntry found.
void RecorderPane::doubleClick(std::optional<int> row) {
    if (refreshPending_ || !row || !model_.validRow(*row)) {
        return;
    }
    if (!insideFolder()) {
        openFolder(*row + 1);
        return;
    }
    if (*row == 0) {
        showFolderList();
        return;
    }
    if (insideVoiceFolder()) {
        selectedEntry_ = *row;
        flows_.playRecorderRecording(currentFolder_, selectedEntry_);
        return;
    }
    rowToEntry(*row);
    flows_.properties(PaneSide::Recorder);
}

void RecorderPane::pressDelete() {
    if (!refreshPending_) {
        flows_.erase(PaneSide::Recorder, EraseCommand::Selection);
    }
}

void RecorderPane::selectAll() {
    if (refreshPending_) {
        return;
    }
    // Selection starts at row 1 inside a folder so the "up" item stays unselected.
    model_.selectAllFrom(insideFolder() ? 1 : 0);
    updateMenuState();
}

void RecorderPane::commandOpen() {
    if (!insideFolder()) {
        if (const std::optional<int> row = model_.firstSelectedFrom(0)) {
            openFolder(*row + 1);
        }
        return;
    }
    // Routing through doubleClick means "up" is never opened and "Other" rows show their
    // properties.
    if (const std::optional<int> row = model_.firstSelectedFrom(1)) {
        doubleClick(row);
    }
}

void RecorderPane::contextOpen() {
    const bool rowSelected = model_.firstSelectedFrom(0).has_value();
    // selectedEntry_ comes from the last contextMenu call and must lie in 1..kMaxFileNumber; a
    // voice folder is required as well.
    if (!rowSelected || !insideVoiceFolder() || selectedEntry_ < 1 ||
        selectedEntry_ > device::kMaxFileNumber) {
        prompter_.tell("", Text(TEXT_SELECT_FILE_FIRST));
        return;
    }
    flows_.playRecorderRecording(currentFolder_, selectedEntry_);
}

}  // namespace vp::ui
