// A plain SCSI direct-access disk in memory: the logical unit behind the
// UFI floppy model, and a stand-in recorder for Bulk-Only tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/recorder/scsi_target.h"

namespace vp::sim::usb {

class MemoryDisk : public ScsiTarget {
  public:
    MemoryDisk(std::uint32_t blocks, std::string vendor = "VPSIM",
               std::string product = "MEMORY DISK");

    ScsiResult execute(const ScsiCommand& command) override;

    std::vector<std::uint8_t>& contents() { return data_; }
    std::uint32_t blocks() const { return blocks_; }
    std::size_t commandsExecuted() const { return commands_; }

  private:
    ScsiResult inquiry(const ScsiCommand& command);
    ScsiResult readWrite(const ScsiCommand& command, bool write);

    std::uint32_t blocks_;
    std::string vendor_;
    std::string product_;
    std::vector<std::uint8_t> data_;
    SenseData lastSense_{};
    std::size_t commands_ = 0;
};

}  // namespace vp::sim::usb
