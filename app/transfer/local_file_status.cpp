/*
 * Builds an upload's file status from one statx call on an open descriptor; a failed call yields
 * nothing.
 */
#include "local_file_status.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vp::transfer {
namespace {

constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kArchive = 0x20;

std::uint32_t Seconds(const struct statx_timestamp& time) {
    // Times before 1970 become 0.
    return time.tv_sec < 0 ? 0u : static_cast<std::uint32_t>(time.tv_sec);
}

}  // namespace

std::optional<device::FileStatus> LocalFileStatus(int fd, const std::string& name) {
    struct statx info {};
    // An empty path with AT_EMPTY_PATH makes statx describe fd itself, so no path is looked up.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    device::FileStatus status;
    status.modified = Seconds(info.stx_mtime);
    status.accessed = Seconds(info.stx_atime);
    // stx_mask shows whether the file system supplied a birth time; otherwise the status-change
    // time stands in.
    status.created =
        (info.stx_mask & STATX_BTIME) != 0 ? Seconds(info.stx_btime) : Seconds(info.stx_ctime);
    // Sizes above 0xFFFFFFFF saturate there instead of wrapping.
    status.size =
        info.stx_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.stx_size);
    status.attributes = kArchive;
    if ((info.stx_mode & S_IWUSR) == 0) {
        status.attributes |= kReadOnly;
    }
    if (!name.empty() && name[0] == '.') {
        status.attributes |= kHidden;
    }
    status.name = name;
    return status;
}

}  // namespace vp::transfer
