// An ordinary disk that is not the recorder: it answers INQUIRY with its own
// identity and stores whatever is written to it. Tests use it to prove that
// nothing meant for the recorder ever reaches another disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scsi_target.h"

namespace vp::sim {

class PlainDisk : public ScsiTarget {
public:
    explicit PlainDisk(std::string vendor = "ATA     ", std::string revision = "0001");

    ScsiResult execute(const ScsiCommand& command) override;

    // Commands other than INQUIRY that reached this disk.
    int blockCommands() const { return blockCommands_; }
    int inquiries() const { return inquiries_; }

private:
    std::string vendor_;
    std::string revision_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> blocks_;
    int blockCommands_ = 0;
    int inquiries_ = 0;
};

}  // namespace vp::sim
