/*
 * Turns text into a WAV file by running espeak-ng from PATH, with its standard streams tied to
 * /dev/null. SpeakToWav waits for the program and succeeds only when it exited with status 0 and
 * left a file longer than a bare WAV header.
 */
#include "speech_synthesiser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

// The current environment, passed on unchanged to the spawned program.
extern char** environ;

namespace vp::sim {

// PATH folders are tried in order and the first executable espeak-ng wins; empty entries are
// skipped, and an unset PATH means /usr/bin then /bin. An empty result tells SpeakToWav to give
// up.
std::filesystem::path FindEspeak() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) {
            continue;
        }
        const std::filesystem::path candidate = std::filesystem::path(folder) / "espeak-ng";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

bool SpeakToWav(const std::string& text, const std::string& voice,
                const std::filesystem::path& wav) {
    const std::filesystem::path program = FindEspeak();
    if (program.empty()) {
        return false;
    }
    std::error_code ignored;
    // Removing any old WAV first keeps a file left by an earlier run from passing the size check
    // below.
    std::filesystem::remove(wav, ignored);

    // -w FILE writes the WAV; "--" ends the options so that a text starting
    // with "-" is still spoken, not parsed.
    std::vector<std::string> args = {program.string(), "-v", voice, "-w", wav.string(), "--",
                                     text};
    // The pointers point into `args`, which must outlive the spawn; the list ends with nullptr as
    // posix_spawn needs.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    // Interrupted waits are retried; any other wait error counts as failure.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // A WAV header alone is 44 bytes: anything less spoke nothing.
    constexpr std::uintmax_t kWavHeader = 44;
    const std::uintmax_t size = std::filesystem::file_size(wav, ignored);
    // A missing WAV sets `ignored` through file_size, so that case fails too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !ignored && size > kWavHeader;
}

}  // namespace vp::sim
