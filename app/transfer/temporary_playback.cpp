/*
 * Prepares a private folder for the temporary playback file and removes that file. mkdir with mode
 * 0700 is tried first, and only a folder that already exists is examined and its mode tightened.
 */
#include "temporary_playback.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "recording_format.h"

namespace vp::transfer {

bool PrepareTemporaryPlaybackFolder() {
    const std::filesystem::path folder = TemporaryPlaybackPath().parent_path();
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    struct stat status {};
    // lstat, not stat, so a link at the folder's name is refused instead of followed.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid()) {
        return false;  // a link, a file, or somebody else's folder
    }
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

void DeleteTemporaryPlaybackFile() {
    ::unlink(TemporaryPlaybackPath().c_str());
}

}  // namespace vp::transfer
