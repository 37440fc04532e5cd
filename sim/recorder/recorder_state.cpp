/*
 * Holds the recorder's folders in memory, builds the directory image the recorder serves from
 * them, and mirrors them to a folder as a text manifest plus one blob file per stream. load
 * rebuilds a RecorderState from the manifest and its blobs and notes the manifest's generation and
 * the next blob number; save writes new blobs, swaps in a new manifest, then deletes blobs the
 * manifest no longer names. changedOnDisk compares the generation on disk with the one this store
 * last loaded or saved.
 */
#include "recorder_state.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include "recorder_byte_order.h"

namespace vp::sim {
namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestHeader = "rud-sim-recorder 1";

// An empty file reads as zero bytes and still succeeds; only a file that cannot be opened, or a
// failed read, gives false.
bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The stream state after close() reflects a failed open, write or close, so one check covers all
// three.
bool WriteWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int RecorderState::totalFiles() const {
    int total = 0;
    for (const auto& files : folders) {
        total += static_cast<int>(files.size());
    }
    return total;
}

std::int64_t RecorderState::usedBytes() const {
    std::int64_t used = 0;
    for (const auto& files : folders) {
        for (const StoredFile& file : files) {
            used += static_cast<std::int64_t>(file.stream.size());
        }
    }
    return used;
}

// Clamped at zero so a capacity set below what is already stored reads as full, not negative.
std::int64_t RecorderState::freeSpace() const { return std::max<std::int64_t>(0, capacity - usedBytes()); }

std::array<std::uint8_t, kDirectorySize> RecorderState::directoryImage() const {
    std::array<std::uint8_t, kDirectorySize> image{};
    // A fixed four-byte signature; bytes 4 and 11 stay zero.
    image[0] = 0xC1;
    image[1] = 0xB7;
    image[2] = 0x0A;
    image[3] = 0x01;
    // Byte 5 counts the folders shown, and bytes 6 to 10 hold each shown folder's file count,
    // capped at 255. Without Other, byte 10 stays zero.
    image[5] = otherPresent ? 5 : 4;
    const int shown = otherPresent ? kFolderCount : kFolderCount - 1;
    for (int f = 1; f <= shown; ++f) {
        image[5 + f] = static_cast<std::uint8_t>(std::min<std::size_t>(folder(f).size(), 255));
    }
    // Free space goes big-endian into bytes 12 to 15, capped so it fits 31 bits.
    const std::int64_t free = std::min<std::int64_t>(freeSpace(), 0x7FFFFFFF);
    PutBigEndian(&image[12], static_cast<std::uint32_t>(free), 4);

    std::size_t offset = 16;
    for (int f = 1; f <= shown; ++f) {
        for (const StoredFile& file : folder(f)) {
            // Records start at byte 16 and take 4 bytes each, so (2048 - 16) / 4 = 508 fit; files
            // past that are left out of the image.
            if (offset + 4 > image.size()) {
                return image;  // the recorder's directory has room for 508 records
            }
            const auto length = static_cast<std::uint32_t>(
                std::min<std::size_t>(file.stream.size(), kMaxStoredLength));
            // The record's first byte packs folder, lock and mode. Folder 2, unlocked, mode 3
            // gives 0x40 | 0x10 | 3 = 0x53. A 70,000-byte stream then gets the length bytes 01 11
            // 70.
            image[offset] = static_cast<std::uint8_t>((f << 5) | (file.locked ? 0 : 0x10) | (file.mode & 7));
            PutBigEndian(&image[offset + 1], length, 3);
            offset += 4;
        }
    }
    return image;
}

StateStore::StateStore(fs::path folder) : folder_(std::move(folder)) {}

bool StateStore::exists() const {
    std::error_code ec;
    return fs::is_regular_file(manifestPath(), ec);
}

// Every save writes a new random generation into the manifest; file times
// are too coarse to tell two quick saves apart.
std::string StateStore::generationOnDisk() const {
    std::ifstream in(manifestPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("generation ")) {
            return line.substr(11);
        }
    }
    return {};
}

// An empty generation on disk, from a missing manifest or one with no generation line, never
// counts as a change.
bool StateStore::changedOnDisk() const {
    const std::string onDisk = generationOnDisk();
    return !onDisk.empty() && onDisk != generation_;
}

// Manifest lines:
//   rud-sim-recorder 1
//   generation NUMBER
//   capacity BYTES
//   other 0|1
//   file FOLDER MODE locked|unlocked BLOB
std::optional<RecorderState> StateStore::load(std::string& error) {
    std::ifstream in(manifestPath());
    if (!in) {
        error = "no simulated recorder in " + folder_.string() + " (run: rud-sim init DIR)";
        return std::nullopt;
    }
    std::string line;
    // The header must be the exact first line; anything else refuses the whole folder.
    if (!std::getline(in, line) || line != kManifestHeader) {
        error = "not a simulated recorder: " + manifestPath().string();
        return std::nullopt;
    }
    RecorderState state;
    // Cleared first, so a manifest with no generation line leaves it empty.
    generation_.clear();
    unsigned highestBlob = 0;
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string key;
        // Unknown keys fall through with ok still true and are ignored.
        if (!(words >> key) || key.starts_with('#')) {
            continue;
        }
        bool ok = true;
        if (key == "generation") {
            ok = static_cast<bool>(words >> generation_);
        } else if (key == "capacity") {
            ok = static_cast<bool>(words >> state.capacity) && state.capacity >= 0;
        } else if (key == "other") {
            int present = 0;
            ok = static_cast<bool>(words >> present);
            state.otherPresent = present != 0;
        } else if (key == "file") {
            int folderNumber = 0;
            int mode = 0;
            std::string lock;
            StoredFile file;
            // Checks run left to right and the blob is read only after the others pass. A bad
            // folder or mode, an unknown lock word, a '/' in the name, a 101st file in one folder,
            // or an unreadable blob fails the whole load.
            ok = static_cast<bool>(words >> folderNumber >> mode >> lock >> file.blob) &&
                 folderNumber >= 1 && folderNumber <= kFolderCount && mode >= 0 && mode <= 7 &&
                 (lock == "locked" || lock == "unlocked") &&
                 file.blob.find('/') == std::string::npos &&
                 state.folder(folderNumber).size() < kMaxFilesPerFolder &&
                 ReadWholeFile(blobPath(file.blob), file.stream);
            if (ok) {
                file.mode = static_cast<std::uint8_t>(mode);
                file.locked = lock == "locked";
                // The name's leading digits give its number: "000042.bin" counts as 42, so the
                // next new blob becomes 000043.bin.
                highestBlob = std::max(highestBlob, static_cast<unsigned>(std::strtoul(file.blob.c_str(), nullptr, 10)));
                state.folder(folderNumber).push_back(std::move(file));
            }
        }
        if (!ok) {
            error = manifestPath().string() + ":" + std::to_string(lineNumber) + ": cannot use \"" + line + "\"";
            return std::nullopt;
        }
    }
    nextBlob_ = highestBlob + 1;
    return state;
}

bool StateStore::save(RecorderState& state) {
    std::error_code ec;
    fs::create_directories(folder_ / "blobs", ec);
    if (ec) {
        return false;
    }
    std::ostringstream manifest;
    // Two random_device draws are joined into a token that almost surely differs from the last
    // one, even for two saves within the same second.
    const std::string generation = std::to_string(std::random_device{}()) + std::to_string(std::random_device{}());
    manifest << kManifestHeader << "\n";
    manifest << "generation " << generation << "\n";
    manifest << "capacity " << state.capacity << "\n";
    manifest << "other " << (state.otherPresent ? 1 : 0) << "\n";
    std::set<std::string> live;
    for (int f = 1; f <= kFolderCount; ++f) {
        for (StoredFile& file : state.folder(f)) {
            // Only files with no blob name get a new one and are written. A file that already
            // names a blob is not rewritten, so its blob is taken to match its stream.
            if (file.blob.empty()) {
                std::ostringstream name;
                // Zero-padded to six digits, so blob 43 is named "000043.bin".
                name << std::setw(6) << std::setfill('0') << nextBlob_++ << ".bin";
                file.blob = name.str();
                if (!WriteWholeFile(blobPath(file.blob), file.stream)) {
                    // The name is cleared so that the next save tries this stream again. The
                    // manifest on disk is untouched at this point.
                    file.blob.clear();
                    return false;
                }
            }
            live.insert(file.blob);
            manifest << "file " << f << " " << int{file.mode} << " "
                     << (file.locked ? "locked" : "unlocked") << " " << file.blob << "\n";
        }
    }
    // Blobs are all written before the manifest, so the manifest never names a blob that is not
    // there. Writing to manifest.new and renaming replaces the old manifest in one step.
    const fs::path temporary = folder_ / "manifest.new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << manifest.str();
        out.close();
        if (!out) {
            return false;
        }
    }
    fs::rename(temporary, manifestPath(), ec);
    if (ec) {
        return false;
    }
    // Updated only once the rename has succeeded, so this store's own save does not show up in
    // changedOnDisk.
    generation_ = generation;
    // Old blobs are deleted only after the new manifest is in place, so the manifest on disk never
    // names a deleted blob. Removal errors are ignored.
    for (const auto& entry : fs::directory_iterator(folder_ / "blobs", ec)) {
        if (!live.contains(entry.path().filename().string())) {
            fs::remove(entry.path(), ec);
        }
    }
    return true;
}

}  // namespace vp::sim
