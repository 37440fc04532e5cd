/*
 * Finds the manual named by help.ini in the data folder and starts the registered PDF reader on
 * it. Each failure is told to the user through the prompter and reported as an Outcome.
 */
#include "user_manual.h"

#include <fstream>

namespace vp::ui {

// Example: `"/usr/bin/evince" %s` has its closing quote at index 16, giving "/usr/bin/evince". A
// quote at index 1 or 2 is rejected, so the name must have at least two characters.
std::optional<std::string> ReaderProgramFromCommand(const std::string& command) {
    if (command.empty() || command[0] != '"') {
        return std::nullopt;
    }
    const std::size_t closing = command.find('"', 1);
    if (closing == std::string::npos || closing <= 2 || closing >= 256) {
        return std::nullopt;
    }
    return command.substr(1, closing - 1);
}

std::string UserManual::manualName() const {
    std::ifstream ini(folder_ / kHelpIniName);
    std::string line;
    if (!ini || !std::getline(ini, line)) {
        return kDefaultManualName;
    }
    // Truncation happens before CR/LF stripping, so a 99-character cut can fall inside the name.
    if (line.size() > kLongestManualName) {
        line.resize(kLongestManualName);
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    return line.empty() ? kDefaultManualName : line;
}

UserManual::Outcome UserManual::open() {
    const std::string name = manualName();
    // A name with a folder of its own is taken as it stands (relative to the data folder).
    const std::filesystem::path manual = folder_ / name;
    std::error_code ec;
    // The manual must open as a file and must not be a folder.
    if (!std::ifstream(manual, std::ios::binary) || std::filesystem::is_directory(manual, ec)) {
        prompter_.tell("", "Can not find " + name + ".");
        return Outcome::NotFound;
    }
    const std::optional<std::string> command = reader_.registeredCommand();
    const std::optional<std::string> program =
        command ? ReaderProgramFromCommand(*command) : std::nullopt;
    if (!program) {
        prompter_.tell("", "Can not open " + name + ", please install Acrobat Reader first.");
        return Outcome::NoReader;
    }
    // The reader receives only the manual's full path as its argument.
    reader_.start(*program, {manual.string()});
    return Outcome::Started;
}

}  // namespace vp::ui
