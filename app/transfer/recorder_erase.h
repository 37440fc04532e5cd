// Erasing on the recorder: single files of an open folder and whole folders,
// with the questions the user is asked and the protection of locked
// recordings. One request erases one file (or, with file number 0, a whole
// folder); the later files of a folder then move up by one, so files are
// erased from the highest number down and the directory is read again
// before anything addresses files by number.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "platform/prompter.h"
#include "recorder_session.h"

namespace vp::transfer {

// Sends the erase request for file `number` of folder `folder` (0: the whole
// folder); its reply becomes the last device reply. Returns the transport result.
bool EraseOneFile(device::RecorderSession& session, int folder, int number);

enum class EraseOutcome {
    Erased,         // the request was sent and accepted
    RequestFailed,  // the request was sent and failed (the file stays listed)
    Locked,         // a locked recording: reported, not erased
    Declined,       // the user did not agree
    NotErasable,    // a recording of a mode other than 1-3: passed over without a word
};

struct EraseReport {
    // Entry numbers (or folder numbers) with what happened to each, in the order handled.
    std::vector<std::pair<int, EraseOutcome>> items;
    bool nothingSelected = false;

    bool allErased() const;
};

// Erases entries `entries` of folder `folder` (1..5), highest number first.
// Entries of the area Other are numbers, not rows of a sorted list, so the
// descending walk is by entry number there too. With several entries one
// question covers them all (not when `suppressConfirm`, as at the end of a
// move); with one, that file is asked about. Reads the directory again when
// a request was sent.
EraseReport EraseFiles(device::RecorderSession& session, Prompter& prompter, int folder,
                       const std::set<int>& entries, bool suppressConfirm);

// Erases the folders `folders` (1..5) with one request each, in ascending
// order. A single folder is always asked about; a voice folder holding a
// locked recording is asked about once more. Reads the directory again when a
// request was sent.
EraseReport EraseFolders(device::RecorderSession& session, Prompter& prompter,
                         const std::set<int>& folders, bool suppressConfirm);

}  // namespace vp::transfer
