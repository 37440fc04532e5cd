// A SCSI logical unit as seen by whatever carries command blocks to it: the
// test host of the recorder link, the USB Bulk-Only disk model, or a plain
// disk. One call executes one command block with its data stage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vp::sim {

enum class DataDirection { None, In, Out };

struct ScsiCommand {
    std::span<const std::uint8_t> cdb;
    DataDirection direction = DataDirection::None;
    std::span<const std::uint8_t> dataOut;  // the data stage for DataDirection::Out
    std::span<std::uint8_t> dataIn;         // room for the data stage for DataDirection::In
};

// Fixed-format sense data (18 bytes): response code 0x70, key in byte 2, ASC in 12, ASCQ in 13.
using SenseData = std::array<std::uint8_t, 18>;

struct ScsiResult {
    bool good = true;             // status GOOD; otherwise CHECK CONDITION with `sense`
    std::size_t transferred = 0;  // bytes of the data stage actually moved
    SenseData sense{};

    static ScsiResult ok(std::size_t bytes) { return ScsiResult{true, bytes, {}}; }
    static ScsiResult checkCondition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
        ScsiResult result{false, 0, {}};
        result.sense[0] = 0x70;
        result.sense[2] = key & 0x0F;
        result.sense[7] = 10;  // additional sense length
        result.sense[12] = asc;
        result.sense[13] = ascq;
        return result;
    }
};

class ScsiTarget {
public:
    virtual ~ScsiTarget() = default;
    virtual ScsiResult execute(const ScsiCommand& command) = 0;
};

}  // namespace vp::sim
