// The main window's own record of a pending cut or copy (the desktop's shared
// clipboard is not used). The cut, copy and paste flows fill it; the panes
// read it to decide whether "Paste" is offered.
#pragma once

#include <string>
#include <vector>

namespace vp::ui {

enum class PaneSide : int { Recorder = 0, Local = 1 };

struct CutCopyState {
    static constexpr std::size_t kMaxSavedRows = 101;

    bool copyPending = false;
    bool cutPending = false;
    bool suppressConfirm = false;  // set while the erase step of a move runs
    PaneSide source = PaneSide::Recorder;
    int savedFolder = 0;           // the recorder folder shown when the record was made
    std::string savedLocalFolder;  // the local folder shown when the record was made
    std::vector<int> savedRows;    // in selection order, at most 101

    bool pending() const { return copyPending || cutPending; }
    // Items of the local pane wait to be pasted on the recorder.
    bool holdsLocalItems() const { return pending() && source == PaneSide::Local; }
    // Items of the recorder wait to be pasted on the computer.
    bool holdsRecorderItems() const { return pending() && source == PaneSide::Recorder; }
    void clearFlags() { copyPending = cutPending = suppressConfirm = false; }
};

}  // namespace vp::ui
