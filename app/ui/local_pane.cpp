/*
 * Carries the local pane's behaviour on top of PaneModel. fill rebuilds the rows from the drive
 * list or from ListLocalFolder. updateMenuState and contextMenu set commands from the selected
 * row's image. doubleClick, commandOpen and contextOpen move between folders or hand a checked
 * recording to the flows. Paths are built by appending names to localFolder_. New Folder and
 * Rename go through the model's in-place label edit, and endLabelEdit renames on disk and refills.
 */
#include "local_pane.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "command_ids.h"
#include "local_listing.h"
#include "platform/texts.h"
#include "saved_local_folder.h"
#include "transfer/recording_format.h"

namespace vp::ui {
namespace {

// Caps the search for a free "New Folder (n)" name; past it newFolder gives up without telling the
// user.
constexpr int kMostNewFolderAttempts = 10'000;

// Only the first volume listed gets the floppy image when removable; later removable volumes get
// the removable one, and fixed volumes the drive image.
int DriveImage(const Volume& volume, bool firstRow) {
    switch (volume.kind) {
        case VolumeKind::Removable:
            return firstRow ? IMG_FLOPPY : IMG_REMOVABLE;
        case VolumeKind::CdRom:
            return IMG_CDROM;
        case VolumeKind::Fixed:
            break;
    }
    return IMG_DRIVE;
}

// A name that stays inside its folder: not empty, no separator, not "." or "..".
bool IsPlainName(const std::string& name) {
    // The NUL check matters because c_str() would cut the name short at the first NUL, renaming to
    // a different name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Renames without replacing: an existing target is a failure, as it is on
// the systems the pane was first written for.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    // renameat2 is Linux-specific; with AT_FDCWD both strings are used as ordinary paths. Any
    // failure, not only an existing target, returns false.
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

// Attempt 3 gives "New Folder (3)"; attempts of 1 or less all give the plain name.
std::string NewFolderName(int attempt) {
    return attempt <= 1 ? kNewFolderName
                        : std::string(kNewFolderName) + " (" + std::to_string(attempt) + ")";
}

// Examples: old "memo.HQ", typed "talk" gives "talk.HQ"; typed "talk.txt" stays as typed; old
// "README" has no dot, so "talk" stays "talk"; old ".profile" adds ".profile".
std::string RenamedName(const std::string& oldName, const std::string& typed) {
    const auto oldDot = oldName.rfind('.');
    if (typed.find('.') == std::string::npos && oldDot != std::string::npos) {
        return typed + oldName.substr(oldDot);
    }
    return typed;
}

// Trace: "/home/ann/" loses its trailing slash, the last "/" is at index 5, giving "/home/". "/"
// becomes empty with no slash, so "/" is returned unchanged, as is any string without "/".
std::string ParentFolder(const std::string& folder) {
    std::string parent = folder;
    if (!parent.empty() && parent.back() == '/') {
        parent.pop_back();
    }
    const auto slash = parent.rfind('/');
    return slash == std::string::npos ? folder : parent.substr(0, slash + 1);
}

LocalPane::LocalPane(Volumes& volumes, MenuState& mainMenu, const CutCopyState& cutCopy,
                     FileManagerFlows& flows, Prompter& prompter, WindowSurface& surface)
    : volumes_(volumes),
      mainMenu_(mainMenu),
      cutCopy_(cutCopy),
      flows_(flows),
      prompter_(prompter),
      surface_(surface) {}

bool LocalPane::atMyComputer() const {
    return localFolder_ == kMyComputer;
}

// Besides "/", any root reported by volumes_ counts when it matches localFolder_ exactly; going up
// from such a folder leads to the drive list.
bool LocalPane::atVolumeRoot() {
    if (localFolder_ == "/") {
        return true;
    }
    for (const Volume& volume : volumes_.list()) {
        if (volume.root == localFolder_) {
            return true;
        }
    }
    return false;
}

// Gives an empty label for no row or a row that is out of range, which later reads as "no name".
std::string LocalPane::rowLabel(std::optional<int> row) const {
    return row && model_.validRow(*row) ? model_.row(*row).label : std::string();
}

// Each drive row's label is the volume root, which doubleClick uses as the folder to enter; Return
// is disabled because the drive list has no level above it.
void LocalPane::listDrives() {
    std::vector<PaneRow> rows;
    const std::vector<Volume> volumes = volumes_.list();
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        rows.push_back({volumes[i].root, DriveImage(volumes[i], i == 0)});
    }
    model_.assign(std::move(rows));
    mainMenu_.disable(CMD_RETURN);
}

// Busy is set for the whole refill and cleared on each of the three ways out. Open and Properties
// start disabled until the next updateMenuState decides them.
void LocalPane::fill() {
    surface_.setBusy(true);
    model_.clear();
    mainMenu_.disable(CMD_OPEN);
    mainMenu_.disable(CMD_PROPERTIES);
    if (atMyComputer()) {
        listDrives();
        surface_.setBusy(false);
        return;
    }
    mainMenu_.enable(CMD_RETURN);
    const LocalListing listing = ListLocalFolder(localFolder_);
    if (!listing.found) {
        // A folder that went away (or cannot be read) gives the drive list.
        localFolder_ = kMyComputer;
        listDrives();
        surface_.setBusy(false);
        return;
    }
    std::vector<PaneRow> rows = OrderLocalRows(listing.entries);
    // The up row always sits at row 0 with an empty label: doubleClick recognises it by that empty
    // label, and rename refuses row 0.
    rows.insert(rows.begin(), PaneRow{"", IMG_UP});
    model_.assign(std::move(rows));
    surface_.setBusy(false);
}

void LocalPane::updateMenuState() {
    // Row 0 is the up row inside a folder, so when it is selected the next selected row counts
    // instead; at the drive list nothing counts as selected.
    std::optional<int> sel = model_.firstSelectedFrom(0);
    if (sel == 0) {
        sel = model_.firstSelectedFrom(1);
    }
    if (atMyComputer()) {
        sel.reset();
    }
    selectedLocalName_ = rowLabel(sel);

    // Starts from a base state and then turns commands back on or off. Example: a selected
    // IMG_FILE row ends with Cut, Copy, Erase File, Return, Properties and Format on, and Open
    // off.
    for (int command : {CMD_RETURN, CMD_OPEN, CMD_PROPERTIES, CMD_FORMAT}) {
        mainMenu_.enable(command);
    }
    for (int command :
         {CMD_CUT, CMD_COPY, CMD_PASTE, CMD_ERASE_FILE, CMD_ERASE_FOLDER, CMD_ERASE_ALL}) {
        mainMenu_.disable(command);
    }
    if (sel) {
        mainMenu_.enable(CMD_CUT);
        mainMenu_.enable(CMD_COPY);
    }
    if (cutCopy_.holdsRecorderItems()) {
        mainMenu_.enable(CMD_PASTE);
    }
    if (atMyComputer()) {
        mainMenu_.disable(CMD_OPEN);
        mainMenu_.disable(CMD_RETURN);
        mainMenu_.disable(CMD_PROPERTIES);
    } else if (!sel) {
        mainMenu_.disable(CMD_OPEN);
        mainMenu_.disable(CMD_PROPERTIES);
    } else {
        // A voice row keeps Open and Properties and gains Erase File; a plain file loses Open; a
        // folder keeps Open but loses Properties.
        const int image = model_.row(*sel).image;
        if (image == IMG_VOICE) {
            mainMenu_.enable(CMD_ERASE_FILE);
        } else if (image == IMG_FILE) {
            mainMenu_.enable(CMD_ERASE_FILE);
            mainMenu_.disable(CMD_OPEN);
        } else {
            mainMenu_.disable(CMD_PROPERTIES);
        }
    }
}

MenuState LocalPane::contextMenu(std::optional<int> row) {
    // The main menu is brought up to date first, then selectedLocalName_ is replaced by the
    // clicked row's label, which is empty for blank space or a stale row.
    updateMenuState();
    if (row && !model_.validRow(*row)) {
        row.reset();
    }
    selectedLocalName_ = rowLabel(row);
    MenuState menu = InitialLocalContextMenu();
    // Paste is offered only inside a folder and only while recorder items are held.
    if (!atMyComputer() && cutCopy_.holdsRecorderItems()) {
        menu.enable(CMD_PASTE);
    }
    if (!row) {
        for (int command :
             {CMD_LOCAL_OPEN, CMD_LOCAL_RENAME, CMD_LOCAL_ERASE, CMD_LOCAL_PROPERTIES}) {
            menu.disable(command);
        }
        return menu;
    }
    const int image = model_.row(*row).image;
    if (image == IMG_VOICE || image == IMG_FILE) {
        menu.enable(CMD_COPY);
        menu.enable(CMD_CUT);
        if (image == IMG_FILE) {
            menu.disable(CMD_LOCAL_OPEN);
        }
    } else if (image == IMG_FOLDER) {
        menu.disable(CMD_LOCAL_OPEN);
        menu.disable(CMD_LOCAL_PROPERTIES);
    } else {  // the "up" item and the drives
        for (int command :
             {CMD_LOCAL_OPEN, CMD_LOCAL_PROPERTIES, CMD_LOCAL_ERASE, CMD_LOCAL_RENAME}) {
            menu.disable(command);
        }
    }
    return menu;
}

// Example: "/home/ann/" goes to "/home/"; "/" or a volume root goes to the drive list.
void LocalPane::goUp() {
    if (atVolumeRoot()) {
        localFolder_ = kMyComputer;
    } else {
        localFolder_ = ParentFolder(localFolder_);
    }
}

void LocalPane::doubleClick(std::optional<int> row) {
    if (!row || !model_.validRow(*row)) {
        return;
    }
    const PaneRow& hit = model_.row(*row);
    // The up row is told apart by its empty label, not by its image. A folder row appends its name
    // and "/". A plain file inside a folder does nothing. At the drive list, the clicked root
    // becomes the folder.
    if (hit.image == IMG_FOLDER || hit.image == IMG_UP) {
        if (hit.label.empty()) {
            goUp();
        } else {
            localFolder_ += hit.label + "/";
        }
        fill();
    } else if (hit.image == IMG_VOICE) {
        selectedLocalName_ = hit.label;
        contextOpen();
    } else if (atMyComputer()) {
        localFolder_ = hit.label;
        fill();
    }
}

void LocalPane::pressDelete() {
    flows_.erase(PaneSide::Local, EraseCommand::Selection);
}

void LocalPane::selectAll() {
    // Selection starts at row 0, so the up row is selected too; updateMenuState then skips it when
    // choosing the selected name.
    model_.selectAllFrom(0);
    updateMenuState();
}

void LocalPane::commandOpen() {
    // Uses the first selected row even when it is the up row, so Open on the up row goes up a
    // level.
    const std::optional<int> row = model_.firstSelectedFrom(0);
    if (!row) {
        return;
    }
    const int image = model_.row(*row).image;
    if (image == IMG_FOLDER || image == IMG_UP) {
        doubleClick(row);
    } else if (image == IMG_VOICE || image == IMG_FILE) {
        selectedLocalName_ = model_.row(*row).label;
        contextOpen();
    }
}

void LocalPane::contextOpen() {
    const std::string path = localFolder_ + selectedLocalName_;
    std::ifstream file(path, std::ios::binary);
    // The drive list, an empty name or a file that cannot be opened all give the same message
    // naming the file.
    if (atMyComputer() || selectedLocalName_.empty() || !file) {
        prompter_.tell("", "Can not open file \"" + selectedLocalName_ + "\".");
        return;
    }
    // Only the header bytes are read. A short file, or a header for which RecordingHeaderMode
    // yields nothing, is reported as an invalid format. The file is closed before the flows start
    // playing it.
    std::array<std::uint8_t, transfer::kRecordingHeaderSize> header{};
    file.read(reinterpret_cast<char*>(header.data()), header.size());
    const bool complete = file.gcount() == static_cast<std::streamsize>(header.size());
    file.close();
    if (!complete || !transfer::RecordingHeaderMode(header)) {
        prompter_.tell("", Text(TEXT_INVALID_FILE_FORMAT));
        return;
    }
    flows_.playLocalRecording(path);
}

void LocalPane::newFolder() {
    if (atMyComputer()) {
        return;  // the drive list is no folder to create in
    }
    std::string name;
    // Tries "New Folder", "New Folder (2)", and so on; only EEXIST moves on to the next name, and
    // any other mkdir failure ends silently. The 0777 mode is reduced by the process umask.
    for (int attempt = 1;; ++attempt) {
        if (attempt > kMostNewFolderAttempts) {
            return;
        }
        name = NewFolderName(attempt);
        if (mkdir((localFolder_ + name).c_str(), 0777) == 0) {
            break;
        }
        if (errno != EEXIST) {
            return;  // not writable, gone, ...: silently nothing
        }
    }
    // The new row is appended at the end, not sorted, and goes straight into label editing; it
    // stays there until the next fill.
    const int row = model_.add({name, IMG_FOLDER});
    selectedLocalName_ = name;
    beginLabelEdit(row);
}

void LocalPane::rename() {
    const std::optional<int> row = model_.firstSelectedFrom(0);
    // Neither row 0 (the up row) nor a drive can be renamed.
    if (!row || *row == 0 || atMyComputer()) {
        return;
    }
    selectedLocalName_ = model_.row(*row).label;
    beginLabelEdit(*row);
}

void LocalPane::beginLabelEdit(int row) {
    // editedName_ keeps the name on disk for endLabelEdit, since the row's label and
    // selectedLocalName_ may change meanwhile.
    editedName_ = model_.row(row).label;
    model_.requestLabelEdit(row);
}

void LocalPane::endLabelEdit(const std::optional<std::string>& typed) {
    const std::optional<int> row = model_.labelEditRow();
    // The model's edit is ended before any check; it is reopened below only on a failed rename. An
    // abandoned edit or unchanged text does nothing on disk.
    model_.endLabelEdit();
    if (!row || !model_.validRow(*row) || !typed || *typed == model_.row(*row).label) {
        return;
    }
    // Example: editing "memo.HQ" and typing "talk" renames to "talk.HQ" in the same folder.
    const std::string newName = RenamedName(editedName_, *typed);
    const std::string newPath = localFolder_ + newName;
    // Any failure shows the name-exists message and reopens the editor on the same row. Failures
    // are empty text, a name with "/", a path over kLongestLocalPath, or the rename itself
    // failing, for an existing target or no permission.
    if (typed->empty() || !IsPlainName(newName) || newPath.size() > kLongestLocalPath ||
        !RenameWithoutReplacing(localFolder_ + editedName_, newPath)) {
        prompter_.tell(kRenameCaption, Text(TEXT_NAME_EXISTS));
        model_.requestLabelEdit(*row);
        return;
    }
    // Success refills from disk, so the renamed row takes its sorted place.
    fill();
}

}  // namespace vp::ui
