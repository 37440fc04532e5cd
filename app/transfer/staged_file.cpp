/*
 * Writes a file under a hidden staging name in the target folder and gives it its final name only
 * on commit, so the final name never shows a half-written file. create opens the folder and the
 * staging file, and write and writeAt fill it. One of commit, keepAsPartial or discard then ends
 * it. All of them work through the one folder descriptor.
 */
#include "staged_file.h"

#include <atomic>
#include <cerrno>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace vp::transfer {
namespace {

bool IsSinglePathComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string NewStagingName() {
    static std::atomic<unsigned> counter{0};
    // The process id, a random salt and a counter keep names apart across processes and calls,
    // e.g. ".voiceparlex-1234-<salt>-0.part".
    static const unsigned salt = std::random_device{}();
    return ".voiceparlex-" + std::to_string(::getpid()) + "-" + std::to_string(salt) + "-" +
           std::to_string(counter++) + ".part";
}

}  // namespace

bool StagedFile::create(const std::filesystem::path& folder, const std::string& name) {
    // Any earlier staging file is discarded first, so one object stages one file at a time.
    discard();
    if (!IsSinglePathComponent(name)) {
        return false;
    }
    dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        return false;
    }
    // O_EXCL and O_NOFOLLOW refuse an existing file or link. On a name clash a fresh name is
    // tried, up to 16 times, while any other error stops the loop at once.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        stagingName_ = NewStagingName();
        fd_ = ::openat(dirFd_, stagingName_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        closeAll();
        return false;
    }
    name_ = name;
    finalPath_ = folder / name;
    return true;
}

bool StagedFile::create(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    // A bare name like "A001.SP" is staged in "."; a path ending in "/" has an empty file name and
    // is refused.
    return create(folder.empty() ? "." : folder, path.filename().string());
}

bool StagedFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool StagedFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        const ssize_t written =
            ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        // pwrite leaves the file position used by write untouched; a zero-byte write counts as
        // failure so the loop cannot spin.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
    return fd_ >= 0;
}

bool StagedFile::moveTo(const std::string& name) {
    if (fd_ < 0) {
        return false;
    }
    // Closing before the rename lets a close error fail the move. On any failure the staging file
    // is removed. renameat replaces any file already holding the new name.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (closed && ::renameat(dirFd_, stagingName_.c_str(), dirFd_, name.c_str()) == 0) {
        closeAll();
        return true;
    }
    ::unlinkat(dirFd_, stagingName_.c_str(), 0);
    closeAll();
    return false;
}

bool StagedFile::commit() {
    return moveTo(name_);
}

std::string StagedFile::keepAsPartial() {
    const std::string partial = name_ + kPartialSuffix;
    return moveTo(partial) ? partial : std::string();
}

void StagedFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlinkat(dirFd_, stagingName_.c_str(), 0);
    }
    closeAll();
}

void StagedFile::closeAll() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (dirFd_ >= 0) {
        ::close(dirFd_);
        dirFd_ = -1;
    }
    stagingName_.clear();
}

}  // namespace vp::transfer
