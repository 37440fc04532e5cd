// Which recorder the application talks to, from the --device option:
//   (none)        the real Linux host: every direct-access SCSI generic node
//   sg:/dev/sgN   the real Linux host limited to that node
//   sim:DIR       the recorder emulator kept in DIR, on a simulated NT host
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "recorder_emulator.h"
#include "scsi_host.h"

namespace vp::device {

class SimulatedScsiHost;

struct DeviceChoice {
    std::shared_ptr<ScsiHost> host;
    // Set for sim:DIR, so that the application can plug and unplug it.
    std::shared_ptr<sim::RecorderEmulator> emulator;
};

// Nothing when the option cannot be used; `error` then says why.
std::unique_ptr<DeviceChoice> ChooseDevice(std::string_view option, std::string& error);

// A simulated NT host whose one physical drive is `emulator`, present while
// the emulator is plugged in.
std::shared_ptr<SimulatedScsiHost> MakeEmulatorHost(std::shared_ptr<sim::RecorderEmulator> emulator);

}  // namespace vp::device
