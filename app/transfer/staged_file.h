// A local file written under a hidden staging name in its destination folder
// and moved to its own name only once it is complete. A copy that stops part
// way therefore never leaves a short file under the real name (and never
// destroys the file it was to replace); what it wrote is kept beside it as
// "NAME.partial", or removed.
//
// The staging file is created exclusively and the final name is taken by a
// rename inside the folder, so a link planted under either name is replaced,
// never followed, and nothing is written outside the folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vp::transfer {

inline constexpr const char* kPartialSuffix = ".partial";

class StagedFile {
  public:
    StagedFile() = default;
    ~StagedFile() { discard(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens a new staging file in `folder` for the file `name` (one path
    // component; anything else is refused). False when it cannot be created.
    bool create(const std::filesystem::path& folder, const std::string& name);
    // The same for the file at `path`, staged in its folder (the current
    // folder for a bare name).
    bool create(const std::filesystem::path& path);

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& finalPath() const { return finalPath_; }

    // Appends `bytes`; false when the file system refuses (disk full, I/O error).
    bool write(std::span<const std::uint8_t> bytes);
    // Overwrites bytes already written, from `offset` on (a header filled in at the end).
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Closes the file and gives it its name, replacing a file of that name.
    // False when that fails; the staging file is then removed.
    bool commit();

    // Closes the file and keeps it as "NAME.partial" (replacing an older one).
    // Returns that name, or "" when it could not be kept (it is then removed).
    std::string keepAsPartial();

    // Closes and removes the staging file. Nothing happens when none is open.
    void discard();

  private:
    bool moveTo(const std::string& name);
    void closeAll();

    int dirFd_ = -1;
    int fd_ = -1;
    std::string stagingName_;
    std::string name_;
    std::filesystem::path finalPath_;
};

}  // namespace vp::transfer
