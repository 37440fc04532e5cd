// The application's hold on the recorder: whether it is connected, the folder
// table of the last directory read, and the data of the last device reply
// (kept for the diagnostic dump). The windows and the command-line front end
// each own one and show its texts through a DirectoryListener.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folder_table.h"

namespace vp::device {

// The data buffer of the last directory read, erase request, file stream
// chunk or format test, with its byte count.
struct LastBuffer {
    std::vector<std::uint8_t> bytes;
    int length = 0;
};

class DirectoryListener {
public:
    virtual ~DirectoryListener() = default;
    // A message box without caption ("RUD error." and the reply's first bytes).
    virtual void showDirectoryError(const std::string& text) = 0;
    // The free-space line of the recorder pane.
    virtual void setFreeSpaceText(const std::string& text) = 0;
};

class RecorderSession {
public:
    explicit RecorderSession(DirectoryListener* listener = nullptr) : listener_(listener) {}

    bool connected = false;
    FolderTable table;
    LastBuffer lastBuffer;

    void setListener(DirectoryListener* listener) { listener_ = listener; }

    // Reads the directory and rebuilds the table; true when it is valid. An
    // invalid directory is reported (only while connected) and leaves the
    // table empty; the free-space text is set in both cases.
    bool readDirectory();

    // Fills name and size of Other entry `number` from its information block;
    // numbers outside 1..100 read nothing and leave the name empty.
    void readOtherInformation(int number);

    // Keeps `bytes` as the last device reply.
    void keepLastBuffer(std::vector<std::uint8_t> bytes, int length);

private:
    DirectoryListener* listener_ = nullptr;
};

}  // namespace vp::device
