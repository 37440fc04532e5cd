/*
 * Lists mounted volumes from mountinfo text. ParseMountInfo keeps block-device and network mounts
 * outside system folders, sorts each into CD-ROM, removable or fixed, and merges mounts on the
 * same folder so that the newest one decides. MountedVolumes::list reads mountInfo_, asks sysfs
 * whether a device is removable, and drops roots that are no longer directories. The list always
 * starts with "/".
 */
#include "volumes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vp {
namespace {

// Mount points are written with octal escapes for blank, tab, newline and backslash.
std::string UnescapeMountField(std::string_view field) {
    // Only a backslash followed by exactly three octal digits is decoded: "/media/My\040Disk"
    // gives "/media/My Disk". Any other backslash is kept.
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        text += field[i];
    }
    return text;
}

// Splits on single blanks only. Runs of blanks produce no empty fields, and tabs do not separate.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            fields.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return fields;
}

// Matches only at a folder boundary: "/run" matches "/run" and "/run/user" but not "/running".
bool StartsWithFolder(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

bool IsSystemMountPoint(std::string_view point) {
    // /run/media is exempted before the list is checked, since "/run" would otherwise drop it.
    if (StartsWithFolder(point, "/run/media")) {
        return false;  // where some desktops mount removable media
    }
    constexpr std::array<std::string_view, 6> kSystemFolders{"/proc", "/sys",  "/dev",
                                                             "/run",  "/boot", "/snap"};
    return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                       [&](std::string_view folder) { return StartsWithFolder(point, folder); });
}

bool IsNetworkFileSystem(std::string_view type) {
    constexpr std::array<std::string_view, 6> kNetwork{"nfs",  "nfs4",  "cifs",
                                                       "smb3", "smbfs", "fuse.sshfs"};
    return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

// "8:17" gives 8 and 17. Both parts must begin with digits, and no colon means failure.
bool ParseDeviceNumbers(std::string_view field, unsigned& major, unsigned& minor) {
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto first = std::from_chars(field.data(), field.data() + colon, major);
    const auto second =
        std::from_chars(field.data() + colon + 1, field.data() + field.size(), minor);
    return first.ec == std::errc{} && second.ec == std::errc{};
}

// "/media/usb" becomes "/media/usb/", and "" becomes "/".
std::string WithTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

}  // namespace

std::vector<Volume> ParseMountInfo(std::string_view mountInfo, const RemovableTest& removable) {
    // Seeding the list with "/" as fixed keeps the root present even when the text is empty or
    // never mentions it.
    std::vector<Volume> volumes{{"/", VolumeKind::Fixed}};
    std::istringstream lines{std::string(mountInfo)};
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string_view> fields = SplitFields(line);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // The optional fields vary in number, so type and source are found by their position after
        // the "-" field. That field needs two more after it and at least six fields in the line.
        if (fields.size() < 6 || separator == fields.end() ||
            std::distance(separator, fields.end()) < 3) {
            continue;
        }
        const std::string_view root = fields[3];
        const std::string point = UnescapeMountField(fields[4]);
        const std::string_view type = *(separator + 1);
        const std::string_view source = *(separator + 2);
        // A mount whose root field is not "/", that is, a subfolder bound elsewhere, is skipped,
        // as are system folders.
        if (root != "/" || point.empty() || point[0] != '/' || IsSystemMountPoint(point)) {
            continue;
        }
        // Keeps mounts of /dev/ devices and the listed network types. Virtual file systems such as
        // tmpfs or proc are dropped.
        if (!source.starts_with("/dev/") && !IsNetworkFileSystem(type)) {
            continue;
        }
        VolumeKind kind = VolumeKind::Fixed;
        unsigned major = 0;
        unsigned minor = 0;
        // Optical types count as CdRom without asking the removable test. Network mounts have no
        // /dev/ source and stay Fixed.
        if (type == "iso9660" || type == "udf") {
            kind = VolumeKind::CdRom;
        } else if (source.starts_with("/dev/") && ParseDeviceNumbers(fields[2], major, minor) &&
                   removable && removable(major, minor)) {
            kind = VolumeKind::Removable;
        }
        const std::string rootText = WithTrailingSlash(point);
        // A mount on "/" updates the seeded first entry instead of adding a second one.
        if (rootText == "/") {
            volumes.front().kind = kind;
            continue;
        }
        const auto known = std::find_if(volumes.begin(), volumes.end(),
                                        [&](const Volume& v) { return v.root == rootText; });
        if (known != volumes.end()) {
            known->kind = kind;  // mounted over: the newest mount is what the folder shows
        } else {
            volumes.push_back({rootText, kind});
        }
    }
    return volumes;
}

std::vector<Volume> MountedVolumes::list() {
    std::ifstream in(mountInfo_);
    // A file that cannot be read gives empty text, so the result is only "/".
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Volume> volumes = ParseMountInfo(
        text, [this](unsigned major, unsigned minor) { return removable(major, minor); });
    // "/" is always kept. Any other root is removed when it is not a directory now, and an error
    // counts as not a directory.
    std::erase_if(volumes, [](const Volume& volume) {
        std::error_code ec;
        return volume.root != "/" && !std::filesystem::is_directory(volume.root, ec);
    });
    return volumes;
}

bool MountedVolumes::removable(unsigned major, unsigned minor) const {
    // /sys/dev/block/M:m is the device; a partition keeps the flag on its disk.
    const std::filesystem::path device =
        sysfs_ / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
    std::error_code ec;
    // For a partition the flag is read from its disk through "..": device 8:1 reads
    // /sys/dev/block/8:1/../removable.
    const std::filesystem::path flag = std::filesystem::exists(device / "partition", ec)
                                           ? device / ".." / "removable"
                                           : device / "removable";
    std::ifstream in(flag);
    char value = '0';
    in >> value;
    // A missing or unreadable flag file gives false. Only the character '1' counts as removable.
    return in && value == '1';
}

}  // namespace vp
