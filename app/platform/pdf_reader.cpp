/*
 * Finds the program the desktop registers for opening PDF documents and starts programs without
 * waiting for them. FromEnvironment builds the config, data and program folder lists from
 * environment variables, each with a default. DefaultApplicationFor takes the desktop id from the
 * mimeapps.list files and falls back to the mimeinfo.cache files. QuotedExecCommand reads that
 * entry's Exec line, resolves its first word to a program file and rebuilds the command with that
 * path in double quotes. DesktopPdfReader chains the two, and its start forks twice so that the
 * started program is not left to this process to reap.
 */
#include "pdf_reader.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vp {
namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives the fallback. Empty parts are dropped, so "/x::/y" gives {"/x",
// "/y"}, and a value of only ":" gives an empty list rather than the fallback.
std::vector<fs::path> SplitPathList(const char* value, const std::vector<fs::path>& fallback) {
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    std::vector<fs::path> dirs;
    std::stringstream list(value);
    for (std::string dir; std::getline(list, dir, ':');) {
        if (!dir.empty()) {
            dirs.emplace_back(dir);
        }
    }
    return dirs;
}

// Without HOME the folder falls back to the root, for example "/.config".
fs::path HomeFolder(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / belowHome;
}

// Strips blanks, tabs and carriage returns at both ends: "  a b \r" gives "a b", and a line of
// only blanks gives "".
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of `key` in group `group` of a desktop-entry style file.
std::optional<std::string> IniValue(const fs::path& file, const std::string& group,
                                    const std::string& key) {
    std::ifstream in(file);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        // current holds the whole trimmed header with its brackets, so callers pass the group as
        // "[Desktop Entry]". Lines before any header never match a bracketed group.
        if (line.starts_with('[')) {
            current = line;
            continue;
        }
        const auto equals = line.find('=');
        // Keys are compared after trimming, so "Exec = x" matches "Exec", and the first match in
        // the group wins. A file that cannot be opened gives nothing, because the loop never runs.
        if (current == group && equals != std::string::npos &&
            Trim(line.substr(0, equals)) == key) {
            return Trim(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

// Splits on ';' and returns the first entry that is not blank: " ;a.desktop;b.desktop;" gives
// "a.desktop".
std::optional<std::string> FirstListedEntry(const std::string& list) {
    std::stringstream entries(list);
    for (std::string entry; std::getline(entries, entry, ';');) {
        entry = Trim(entry);
        if (!entry.empty()) {
            return entry;
        }
    }
    return std::nullopt;
}

// The Exec line split as the desktop-entry rules quote it: blanks separate,
// double quotes group, a backslash inside quotes escapes the next character.
std::vector<std::string> SplitExec(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // A backslash escapes only inside quotes and is kept as written outside them. Setting
        // inWord on a quote makes "" an empty word. `"/opt/my app/run" --x %U` gives {"/opt/my
        // app/run", "--x", "%U"}.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

std::optional<fs::path> FindProgram(const std::string& name,
                                    const std::vector<fs::path>& programDirs) {
    std::error_code ec;
    // A name with a slash is taken as written and only checked to be a regular file. A bare name
    // is searched in programDirs order, and the first regular file that is executable wins. Errors
    // land in ec and count as not found.
    if (name.find('/') != std::string::npos) {
        return fs::is_regular_file(name, ec) ? std::optional<fs::path>(name) : std::nullopt;
    }
    for (const fs::path& dir : programDirs) {
        const fs::path candidate = dir / name;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

// The user's own folder comes first in each list, ahead of the system folders. A set PATH replaces
// the program defaults entirely.
DesktopSearchPaths DesktopSearchPaths::FromEnvironment() {
    DesktopSearchPaths paths;
    paths.configDirs.push_back(HomeFolder("XDG_CONFIG_HOME", ".config"));
    for (const fs::path& dir : SplitPathList(std::getenv("XDG_CONFIG_DIRS"), {"/etc/xdg"})) {
        paths.configDirs.push_back(dir);
    }
    paths.dataDirs.push_back(HomeFolder("XDG_DATA_HOME", ".local/share"));
    for (const fs::path& dir :
         SplitPathList(std::getenv("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"})) {
        paths.dataDirs.push_back(dir);
    }
    paths.programDirs = SplitPathList(std::getenv("PATH"), {"/usr/local/bin", "/usr/bin", "/bin"});
    return paths;
}

std::optional<std::string> DefaultApplicationFor(const std::string& mimeType,
                                                 const DesktopSearchPaths& paths) {
    // The lists are tried in this order: user config, system config, user data, then system data.
    // The first list that names the type with a non-blank entry decides.
    std::vector<fs::path> lists;
    for (const fs::path& dir : paths.configDirs) {
        lists.push_back(dir / "mimeapps.list");
    }
    for (const fs::path& dir : paths.dataDirs) {
        lists.push_back(dir / "applications" / "mimeapps.list");
    }
    for (const fs::path& list : lists) {
        if (auto value = IniValue(list, "[Default Applications]", mimeType)) {
            if (auto entry = FirstListedEntry(*value)) {
                return entry;
            }
        }
    }
    // The caches are consulted only when no mimeapps.list names the type, again in data-folder
    // order.
    for (const fs::path& dir : paths.dataDirs) {
        if (auto value =
                IniValue(dir / "applications" / "mimeinfo.cache", "[MIME Cache]", mimeType)) {
            if (auto entry = FirstListedEntry(*value)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> QuotedExecCommand(const std::string& desktopId,
                                             const DesktopSearchPaths& paths) {
    // A desktop id containing a slash is refused, so the entry is always looked up directly inside
    // an applications folder.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos) {
        return std::nullopt;
    }
    for (const fs::path& dir : paths.dataDirs) {
        const fs::path entry = dir / "applications" / desktopId;
        std::error_code ec;
        if (!fs::is_regular_file(entry, ec)) {
            continue;
        }
        // Only the first data folder that holds the entry is used. If that entry has no Exec line
        // or its program cannot be found, the answer is nothing, and later folders are not tried.
        const std::optional<std::string> exec = IniValue(entry, "[Desktop Entry]", "Exec");
        if (!exec) {
            return std::nullopt;
        }
        std::vector<std::string> words = SplitExec(*exec);
        if (words.empty()) {
            return std::nullopt;
        }
        const std::optional<fs::path> program = FindProgram(words.front(), paths.programDirs);
        if (!program) {
            return std::nullopt;
        }
        // Only the program is quoted, and the other words are joined with single blanks as split.
        // For example, `reader %U` with /usr/bin in programDirs gives "\"/usr/bin/reader\" %U".
        std::string command = "\"" + program->string() + "\"";
        for (std::size_t i = 1; i < words.size(); ++i) {
            command += " " + words[i];
        }
        return command;
    }
    return std::nullopt;
}

// Each call reads the files again, so a change of default between calls is seen.
std::optional<std::string> DesktopPdfReader::registeredCommand() {
    const std::optional<std::string> desktopId = DefaultApplicationFor("application/pdf", paths_);
    if (!desktopId) {
        return std::nullopt;
    }
    return QuotedExecCommand(*desktopId, paths_);
}

void DesktopPdfReader::start(const std::string& program,
                             const std::vector<std::string>& arguments) {
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls are allowed.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers in argv point into words, which is not resized afterwards and lives until after
    // the fork.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // When fork fails, start returns without a word, as the interface allows.
    const pid_t child = fork();
    if (child < 0) {
        return;
    }
    if (child == 0) {
        // The intermediate child starts a new session and leaves at once, so
        // the reader is adopted by init and never becomes our zombie.
        setsid();
        if (fork() == 0) {
            // execv does not search PATH, so program must be a path. The 127 exit status is not
            // collected here.
            execv(argv[0], argv.data());
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    // Only the intermediate child is waited for. It exits at once, so this returns promptly and
    // leaves no zombie.
    waitpid(child, &status, 0);
}

}  // namespace vp
