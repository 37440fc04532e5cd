// Faults the simulated recorder can be told to show, for tests and for trying
// the application's error paths by hand. Set from code, or from a "faults"
// file in the recorder's folder (one fault a line):
//   fail-request N        the Nth request from now fails once
//   fail-address 0xF601   every READ(10)/WRITE(10) at that block address fails
//   unplug-after N        after N more requests the recorder is pulled out
//   unplugged             the recorder is not plugged in
//   corrupt-signature     the directory's signature is wrong
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace vp::sim {

struct RecorderFaults {
    std::optional<std::uint64_t> failRequest;  // counts down; fails the request that brings it to 0
    std::set<std::uint32_t> failAddresses;
    std::optional<std::uint64_t> unplugAfter;
    bool unplugged = false;
    bool corruptSignature = false;

    // Reads a faults file; lines it cannot use are reported in `error` and skipped.
    static RecorderFaults fromFile(const std::filesystem::path& path, std::string& error);
};

}  // namespace vp::sim
