// A simulated host with the recorder emulator and plain disks in chosen
// places, installed behind the Dar* entry points for one test.
#pragma once

#include <memory>

#include "dar_transport.h"
#include "plain_disk.h"
#include "recorder_emulator.h"
#include "simulated_scsi_host.h"

namespace vp::device::testing {

struct RecorderRig {
    std::shared_ptr<SimulatedScsiHost> host = std::make_shared<SimulatedScsiHost>();
    std::shared_ptr<sim::RecorderEmulator> recorder = std::make_shared<sim::RecorderEmulator>();
    std::shared_ptr<sim::PlainDisk> otherDisk = std::make_shared<sim::PlainDisk>();

    RecorderRig() { DarUseHost(host); }
    ~RecorderRig() {
        DarCloseDevice();
        DarUseHost(nullptr);
    }
    RecorderRig(const RecorderRig&) = delete;
    RecorderRig& operator=(const RecorderRig&) = delete;

    SimulatedDrive recorderDrive() const {
        sim::RecorderEmulator* raw = recorder.get();
        return SimulatedDrive{recorder, std::nullopt, [raw] { return raw->plugged(); }};
    }
    SimulatedDrive plainDrive() const { return SimulatedDrive{otherDisk, std::nullopt, nullptr}; }

    // Windows XP with three fixed letters: PhysicalDrive3 is a plain disk,
    // PhysicalDrive2 the recorder, PhysicalDrive1 a plain disk.
    void useNtWithRecorderOnDrive2() {
        host->setOsVersion(SimulatedScsiHost::WindowsXp());
        host->setFixedLetters(3);
        host->setPhysicalDrive(3, plainDrive());
        host->setPhysicalDrive(2, recorderDrive());
        host->setPhysicalDrive(1, plainDrive());
    }
    // Windows 98 with a plain disk at adapter 0 target 0 and the recorder at adapter 1 target 2.
    void useWin98WithRecorderAt1_2() {
        host->setOsVersion(SimulatedScsiHost::Windows98());
        host->setAspiTarget(0, 0, plainDrive());
        host->setAspiTarget(1, 2, recorderDrive());
    }
};

}  // namespace vp::device::testing
