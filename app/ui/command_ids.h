// The main window's command identifiers (the same whichever menu a command
// comes from) and its timers.
#pragma once

namespace vp::ui {

enum CommandId : int {
    // Main menu: File
    CMD_OPEN = 32812,
    CMD_PROPERTIES = 32813,
    CMD_RETURN = 32798,
    CMD_CLOSE = 1,
    // Edit (and both context menus)
    CMD_CUT = 32801,
    CMD_COPY = 32814,
    CMD_PASTE = 32803,
    // Erase
    CMD_ERASE_FILE = 32815,
    CMD_ERASE_FOLDER = 32816,
    CMD_ERASE_ALL = 32806,
    CMD_FORMAT = 32784,
    // Help
    CMD_ABOUT = 16,
    CMD_USER_MANUAL = 32823,
    // Recorder context menu
    CMD_RECORDER_SAVE = 32771,
    CMD_RECORDER_ERASE = 32774,
    CMD_RECORDER_OPEN = 32780,
    CMD_RECORDER_PROPERTIES = 32772,
    // Local context menu
    CMD_LOCAL_OPEN = 32776,
    CMD_LOCAL_NEW_FOLDER = 32775,
    CMD_LOCAL_RENAME = 32777,
    CMD_LOCAL_ERASE = 32778,
    CMD_LOCAL_PROPERTIES = 32779,
    // File "Import Audio...": a command of ours beside the historical ones,
    // numbered clear of them.
    CMD_IMPORT_AUDIO = 32900,
};

// Timers of the main window: each starts with a period of 1 ms and stops in
// its first tick, so its action runs as soon as the queue is free.
enum TimerId : int {
    TIMER_DEVICE_LIST = 10,
    TIMER_READ_FILE = 18,
    TIMER_NEXT_FILE = 19,
    TIMER_NEXT_FOLDER = 240,
    TIMER_FOLDER_FILES = 255,
};

// The messages the main window sends itself while it copies (the copy
// progress window sends WM_COPY_CANCELLED). Every handler answers 1.
enum WindowMessage : int {
    WM_COPY_PROGRESS = 200,   // the bar moves to the chunk just published
    WM_COPY_STEP = 211,       // one step of the copy sequence; the phase rides along
    WM_COPY_READ = 212,       // read the prepared recorder file into the local file
    WM_COPY_CANCELLED = 231,  // Cancel was pressed
};

// The phases of WM_COPY_STEP.
enum CopyPhase : int {
    COPY_FOLDER_FILES = 0,   // the files of one folder begin
    COPY_NEXT_FILE = 1,      // the next file
    COPY_NEXT_FOLDER = 240,  // folder mode: the next folder
    COPY_FOLDERS = 255,      // folder mode begins
};

}  // namespace vp::ui
