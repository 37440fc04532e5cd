// The main window's own record of a pending cut or copy (the desktop's shared
// clipboard is not used). The cut, copy and paste flows fill it; the panes
// read it to decide whether "Paste" is offered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vp::ui {

enum class PaneSide : int { Recorder = 0, Local = 1 };

// A row recorded by Cut or Copy, with what it showed then: a paste takes the
// item by its label (and, on the recorder, its stored length), so an item
// that was erased, renumbered or renamed meanwhile is left out instead of
// another item being taken in its place.
struct SavedRow {
    int row = 0;
    std::string label;
    std::int64_t length = -1;  // a recorder entry's stored length; -1: not checked

    bool operator==(const SavedRow&) const = default;
};

struct CutCopyState {
    static constexpr std::size_t kMaxSavedRows = 101;

    bool copyPending = false;
    bool cutPending = false;
    bool suppressConfirm = false;  // set while the erase step of a move runs
    PaneSide source = PaneSide::Recorder;
    int savedFolder = 0;              // the recorder folder shown when the record was made
    std::string savedLocalFolder;     // the local folder shown when the record was made
    std::vector<SavedRow> savedRows;  // in selection order, at most 101

    bool pending() const { return copyPending || cutPending; }
    // Items of the local pane wait to be pasted on the recorder.
    bool holdsLocalItems() const { return pending() && source == PaneSide::Local; }
    // Items of the recorder wait to be pasted on the computer.
    bool holdsRecorderItems() const { return pending() && source == PaneSide::Recorder; }
    void clearFlags() { copyPending = cutPending = suppressConfirm = false; }
};

}  // namespace vp::ui
