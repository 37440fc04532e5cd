// The drive list from a mount table: "/" first, real volumes once each in
// mount order, system and bind mounts left out, the medium's kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/volumes.h"

namespace vp {
namespace {

// Each line stands for one kind of entry: the kernel's proc and tmpfs mounts, an ext4 root and
// /home, a vfat EFI partition, a bind of a sub-folder of sda3, a USB stick whose mount point
// escapes its space as \040, a CD, an NFS share, a FUSE mount, a second ext4 over /home, and a
// line that cannot be parsed.
constexpr char kMountInfo[] =
    "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
    "25 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "26 25 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
    "27 25 0:23 / /run rw - tmpfs tmpfs rw\n"
    "28 25 8:3 / /home rw shared:2 - ext4 /dev/sda3 rw\n"
    "29 25 8:3 /ann/shared /srv/shared rw - ext4 /dev/sda3 rw\n"  // a bind of a sub-folder
    "30 27 8:17 / /run/media/ann/USB\\040STICK rw master:5 - vfat /dev/sdb1 rw\n"
    "31 25 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "32 25 0:50 / /mnt/nas rw - nfs4 server:/export rw\n"
    "33 25 0:51 / /mnt/fuse rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "34 25 8:4 / /home rw - ext4 /dev/sda4 rw\n"  // mounted over /home
    "garbage line\n";

TEST(VolumesTest, ParsesTheMountTable) {
    // The callback is asked whether a device number is removable; here only 8:17, the stick's
    // partition, says yes.
    const std::vector<Volume> volumes = ParseMountInfo(
        kMountInfo, [](unsigned major, unsigned minor) { return major == 8 && minor == 17; });
    // Each mount point comes back with a trailing slash and with \040 turned into a space; /home
    // shows once although two lines mount it, and the NFS share counts as Fixed.
    EXPECT_EQ(volumes, (std::vector<Volume>{{"/", VolumeKind::Fixed},
                                            {"/home/", VolumeKind::Fixed},
                                            {"/run/media/ann/USB STICK/", VolumeKind::Removable},
                                            {"/media/cdrom/", VolumeKind::CdRom},
                                            {"/mnt/nas/", VolumeKind::Fixed}}));
}

TEST(VolumesTest, RootComesFirstEvenWhenTheTableIsEmptyOrRootIsAnOverlay) {
    // An empty table still yields the root entry, as a Fixed drive.
    EXPECT_EQ(ParseMountInfo("", nullptr), (std::vector<Volume>{{"/", VolumeKind::Fixed}}));
    EXPECT_EQ(ParseMountInfo("1 0 0:30 / / rw - overlay overlay rw\n", nullptr),
              (std::vector<Volume>{{"/", VolumeKind::Fixed}}));
}

TEST(VolumesTest, RemovableFlagComesFromTheDiskOfAPartition) {
    namespace fs = std::filesystem;
    // A fake sysfs tree in the temp folder: disk sdb carries the removable flag, its partition
    // sdb1 only a partition marker, and the dev/block links map 8:17 to the partition and 8:16 to
    // the whole disk.
    const fs::path root = fs::path(::testing::TempDir()) / "vp-volumes-sysfs";
    // Clears what an earlier run left, so the symlinks below can be created anew.
    fs::remove_all(root);
    const fs::path disk = root / "block" / "sdb";
    fs::create_directories(disk / "sdb1");
    std::ofstream(disk / "removable") << "1\n";
    std::ofstream(disk / "sdb1" / "partition") << "1\n";
    fs::create_directories(root / "dev" / "block");
    fs::create_directory_symlink(disk / "sdb1", root / "dev" / "block" / "8:17");
    fs::create_directory_symlink(disk, root / "dev" / "block" / "8:16");

    const fs::path table = root / "mountinfo";
    const fs::path stick = root / "stick";
    const fs::path whole = root / "whole";
    fs::create_directories(stick);
    fs::create_directories(whole);
    // The third mount's folder is never created and 8:33 has no dev/block link; it does not appear
    // in the list.
    std::ofstream(table) << "30 1 8:17 / " << stick.string() << " rw - vfat /dev/sdb1 rw\n"
                         << "31 1 8:16 / " << whole.string() << " rw - vfat /dev/sdb rw\n"
                         << "32 1 8:33 / " << root.string() << "/gone rw - vfat /dev/sdc1 rw\n";
    // The mount table is read from the given file and devices are looked up under the given root.
    MountedVolumes mounted(table, root);
    // The partition 8:17 is listed Removable through its disk's flag, just like the whole disk
    // 8:16.
    EXPECT_EQ(mounted.list(), (std::vector<Volume>{{"/", VolumeKind::Fixed},
                                                   {stick.string() + "/", VolumeKind::Removable},
                                                   {whole.string() + "/", VolumeKind::Removable}}));
}

}  // namespace
}  // namespace vp
