/*
 * Maps the --device text onto a host: the Linux host over all nodes or over one node, or a
 * simulated host wrapping a recorder emulator opened from a directory.
 */
#include "device_choice.h"

#include "linux_scsi_host.h"
#include "simulated_scsi_host.h"

namespace vp::device {

std::shared_ptr<SimulatedScsiHost> MakeEmulatorHost(std::shared_ptr<sim::RecorderEmulator> emulator) {
    auto host = std::make_shared<SimulatedScsiHost>();
    host->setOsVersion(SimulatedScsiHost::WindowsXp());
    host->setFixedLetters(1);
    sim::RecorderEmulator* raw = emulator.get();
    // Drive 1 counts as present only while the emulator reports itself plugged in, and the
    // emulator is asked each time the check runs.
    host->setPhysicalDrive(1, SimulatedDrive{emulator, std::nullopt, [raw] { return raw->plugged(); }});
    return host;
}

std::unique_ptr<DeviceChoice> ChooseDevice(std::string_view option, std::string& error) {
    auto choice = std::make_unique<DeviceChoice>();
    if (option.empty()) {
        choice->host = std::make_shared<LinuxScsiHost>();
        return choice;
    }
    // A bare "sg:" or "sim:" with nothing after it falls through to the unknown-device error.
    if (option.starts_with("sg:") && option.size() > 3) {
        choice->host = std::make_shared<LinuxScsiHost>(std::vector<std::string>{std::string(option.substr(3))});
        return choice;
    }
    if (option.starts_with("sim:") && option.size() > 4) {
        std::shared_ptr<sim::RecorderEmulator> emulator = sim::RecorderEmulator::open(std::string(option.substr(4)), error);
        if (!emulator) {
            return nullptr;
        }
        // Cleared so that a successful open leaves no error text behind.
        error.clear();
        choice->emulator = emulator;
        choice->host = MakeEmulatorHost(std::move(emulator));
        return choice;
    }
    error = "unknown device \"" + std::string(option) + "\" (use sim:DIR or sg:/dev/sgN)";
    return nullptr;
}

}  // namespace vp::device
