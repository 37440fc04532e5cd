/*
 * Builds the texts of the Properties boxes, with lines joined by kPropertiesLineBreak. The
 * recorder text comes from a FolderTable entry: for Other, the label and the raw size; for any
 * other folder, a name built from the folder letter and number, the folder name, the mode name and
 * the length in minutes and seconds. The local text always has the name and the location. It adds
 * the size only when the path opens as a regular file, and the type and length when the transfer
 * code reads the file as a recording.
 */
#include "properties_text.h"

#include <cctype>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/dar_commands.h"
#include "platform/texts.h"
#include "transfer/recording_format.h"

namespace vp::ui {
namespace {

// "Name: value" with the table's text for the label.
std::string Line(int labelText, const std::string& value) {
    return Text(labelText) + ": " + value;
}

std::string Joined(std::initializer_list<std::string> lines) {
    // The separator goes only between lines, never after the last one.
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += kPropertiesLineBreak;
        }
        text += line;
    }
    return text;
}

// The size of the ordinary file `path`; nothing when it cannot be opened for
// reading (or is a folder, a pipe or a device).
std::optional<std::int64_t> ReadableFileSize(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. fstat then checks the
    // same file that was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (!regular) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

}  // namespace

std::optional<std::string> RecorderPropertiesText(const device::FolderTable& table, int folder,
                                                  int number, const std::string& label) {
    const device::FolderEntry* entry = table.entry(folder, number);
    // The entry is refused when its number is above the folder's count.
    if (entry == nullptr || number > table.count(folder)) {
        return std::nullopt;
    }
    if (folder == device::kFolderOther) {
        return Joined({Line(TEXT_NAME, label), Line(TEXT_LOCATION, "Other"),
                       Line(TEXT_SIZE, std::to_string(entry->size))});
    }
    const char letter = device::FolderLetter(folder);
    char name[16];
    // The letter is lowered and the number padded to three digits: with a folder letter of 'B',
    // number 7 gives "b007".
    std::snprintf(name, sizeof name, "%c%03d",
                  static_cast<char>(std::tolower(static_cast<unsigned char>(letter))), number);
    const int seconds = transfer::RecordingSeconds(entry->length, entry->mode);
    return Joined({Line(TEXT_NAME, name), Line(TEXT_LOCATION, transfer::FolderName(folder)),
                   Line(TEXT_TYPE, transfer::DeviceModeName(entry->mode)),
                   Line(TEXT_VOICE_LENGTH, transfer::MinutesSecondsText(seconds))});
}

std::string LocalPropertiesText(const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    // The local layout differs from the recorder's: the name line ends in eight spaces, and the
    // location and size labels have no space after the colon.
    std::string text = Text(TEXT_NAME) + ": " + name + "        " + kPropertiesLineBreak;
    text += Text(TEXT_LOCATION) + ":" + folder + kPropertiesLineBreak;
    const std::optional<std::int64_t> size = ReadableFileSize(path);
    if (!size) {
        // When the file cannot be read as a regular file, the text stops after the name and the
        // location.
        return text;
    }
    text += Text(TEXT_SIZE) + ":" + std::to_string(*size) + kPropertiesLineBreak;
    if (const auto recording = transfer::LocalRecordingProperties(path)) {
        text += Line(TEXT_TYPE, recording->type) + kPropertiesLineBreak;
        text += Line(TEXT_VOICE_LENGTH, recording->voiceLength);
    }
    return text;
}

}  // namespace vp::ui
