// What the simulated recorder holds: five folders of stored streams, their
// modes and lock flags, and the flash capacity. Kept in memory and mirrored
// to a folder on disk so that the recorder survives restarts.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vp::sim {

inline constexpr int kFolderCount = 5;     // A, B, C, D and Other
inline constexpr int kOtherFolder = 5;
inline constexpr int kMaxFilesPerFolder = 100;
inline constexpr int kMaxFilesInAll = 255;
inline constexpr std::size_t kDirectorySize = 2048;
inline constexpr std::int64_t kDefaultCapacity = 32 * 1024 * 1024;
inline constexpr std::uint32_t kMaxStoredLength = 0xFFFFFF;  // the directory's 24-bit length

struct StoredFile {
    std::uint8_t mode = 1;  // device mode code, 1..6
    bool locked = false;
    std::vector<std::uint8_t> stream;  // for Other files this begins with the information block
    std::string blob;                  // file name of the stream in the state folder
};

class RecorderState {
public:
    std::int64_t capacity = kDefaultCapacity;
    bool otherPresent = true;
    std::array<std::vector<StoredFile>, kFolderCount> folders;  // index 0 is folder A

    std::vector<StoredFile>& folder(int number) { return folders.at(number - 1); }
    const std::vector<StoredFile>& folder(int number) const { return folders.at(number - 1); }

    int totalFiles() const;
    std::int64_t usedBytes() const;
    std::int64_t freeSpace() const;  // never negative

    // The 2,048-byte directory the recorder answers at its directory address.
    std::array<std::uint8_t, kDirectorySize> directoryImage() const;
};

// Persistence: `folder`/manifest (text) and `folder`/blobs/*.bin (streams).
class StateStore {
public:
    explicit StateStore(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }
    bool exists() const;

    // Reads the whole state. Nothing on a missing or damaged manifest; the
    // reason is in `error`.
    std::optional<RecorderState> load(std::string& error);

    // Writes every stream that has no blob yet, then replaces the manifest in
    // one rename, then removes blobs nothing refers to any more. False when the
    // folder cannot be written.
    bool save(RecorderState& state);

    // True when the manifest on disk changed since the last load or save
    // (another process, such as rud-sim, edited the recorder).
    bool changedOnDisk() const;

private:
    std::filesystem::path folder_;
    std::string generation_;  // the generation of the manifest last loaded or saved
    unsigned nextBlob_ = 1;

    std::filesystem::path manifestPath() const { return folder_ / "manifest"; }
    std::filesystem::path blobPath(const std::string& blob) const { return folder_ / "blobs" / blob; }
    std::string generationOnDisk() const;
};

}  // namespace vp::sim
