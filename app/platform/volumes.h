// The computer's disks as the local pane's drive list ("[My Computer]") shows
// them: one root folder per mounted volume, "/" first, with the kind of
// medium that picks the row's image.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

enum class VolumeKind { Fixed, Removable, CdRom };

struct Volume {
    std::string root;  // always ends in "/"
    VolumeKind kind = VolumeKind::Fixed;

    bool operator==(const Volume&) const = default;
};

class Volumes {
  public:
    virtual ~Volumes() = default;
    // The volumes in the order the drive list shows them, "/" first.
    virtual std::vector<Volume> list() = 0;
};

// Whether the block device with these numbers is removable media.
using RemovableTest = std::function<bool(unsigned major, unsigned minor)>;

// The volumes a /proc/self/mountinfo text describes: "/" first (always), then
// every other mount of a whole file system (not a bind of a sub-folder) that
// lives on a block device or a network share, in mount order, once each.
// Kernel and runtime file systems (/proc, /sys, /dev, /run except /run/media,
// /boot, /snap) are left out. CD-ROM from iso9660 or udf.
std::vector<Volume> ParseMountInfo(std::string_view mountInfo, const RemovableTest& removable);

// The real list: /proc/self/mountinfo and the block devices' "removable"
// flags under /sys; mount points that are not folders are dropped.
class MountedVolumes : public Volumes {
  public:
    explicit MountedVolumes(std::filesystem::path mountInfo = "/proc/self/mountinfo",
                            std::filesystem::path sysfs = "/sys")
        : mountInfo_(std::move(mountInfo)), sysfs_(std::move(sysfs)) {}

    std::vector<Volume> list() override;

  private:
    bool removable(unsigned major, unsigned minor) const;

    std::filesystem::path mountInfo_;
    std::filesystem::path sysfs_;
};

// A fixed list, for tests.
class FixedVolumes : public Volumes {
  public:
    explicit FixedVolumes(std::vector<Volume> volumes) : volumes_(std::move(volumes)) {}
    std::vector<Volume> list() override { return volumes_; }
    void set(std::vector<Volume> volumes) { volumes_ = std::move(volumes); }

  private:
    std::vector<Volume> volumes_;
};

}  // namespace vp
