// A host that plays any system the recorder link was made for: Windows 95,
// 98, Me, NT 4, 2000 or XP version records, any set of drive letters, an ASPI
// grid of adapters and targets, and a list of physical drives, each slot a
// simulated disk (the recorder emulator or a plain disk). Tests drive every
// path of the transport through it, and --device sim:DIR runs the whole
// application on it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scsi_host.h"
#include "scsi_target.h"

namespace vp::device {

struct SimulatedDrive {
    std::shared_ptr<sim::ScsiTarget> target;
    // The PathId/TargetId pair the disk answers at; any pair when not set.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> address;
    // Whether the drive is there (and opens) right now; always when not set.
    std::function<bool()> present;
};

class SimulatedScsiHost : public ScsiHost {
public:
    // An NT-class host with no drives.
    SimulatedScsiHost();

    // Well-known version records.
    static OsVersionInfo Windows95() { return {kPlatformWin9x, 4, 0}; }
    static OsVersionInfo Windows98() { return {kPlatformWin9x, 4, 10}; }
    static OsVersionInfo WindowsMe() { return {kPlatformWin9x, 4, 90}; }
    static OsVersionInfo WindowsNt4() { return {kPlatformNt, 4, 0}; }
    static OsVersionInfo Windows2000() { return {kPlatformNt, 5, 0}; }
    static OsVersionInfo WindowsXp() { return {kPlatformNt, 5, 1}; }

    void setOsVersion(std::optional<OsVersionInfo> version) { version_ = version; }
    void setDriveType(char letter, DriveType type) { driveTypes_[letter] = type; }
    // Gives the first `count` letters from D: the type Fixed.
    void setFixedLetters(int count);
    // "\\.\PhysicalDriveN" for N = number; a number with no drive never opens.
    void setPhysicalDrive(int number, SimulatedDrive drive);
    void removePhysicalDrive(int number) { physicalDrives_.erase(number); }
    void setAspiTarget(std::uint8_t adapter, std::uint8_t target, SimulatedDrive drive);
    // When set, ASPI requests answer "pending" and complete when the event is waited on.
    void setAspiCompletesLater(bool later) { aspiCompletesLater_ = later; }

    // What the transport did.
    const std::vector<std::string>& openAttempts() const { return openAttempts_; }
    void clearOpenAttempts() { openAttempts_.clear(); }
    int openDriveHandles() const { return static_cast<int>(openDrives_.size()); }
    int openEvents() const { return static_cast<int>(events_.size()); }
    int passThroughCalls() const { return passThroughCalls_; }
    int aspiCalls() const { return aspiCalls_; }

    std::optional<OsVersionInfo> queryOsVersion() override { return version_; }
    DriveType driveType(char letter) override;
    HostHandle openPhysicalDrive(const std::string& name) override;
    void closeHandle(HostHandle handle) override;
    bool passThrough(HostHandle drive, std::span<std::uint8_t> request, std::size_t inputSize,
                     std::size_t outputSize) override;
    HostHandle createEvent() override;
    void resetEvent(HostHandle event) override;
    void waitForEvent(HostHandle event) override;
    std::uint8_t sendAspiCommand(AspiExecRequest& request) override;

private:
    std::uint8_t executeAspi(AspiExecRequest& request);

    std::optional<OsVersionInfo> version_;
    std::map<char, DriveType> driveTypes_;
    std::map<int, SimulatedDrive> physicalDrives_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, SimulatedDrive> aspiTargets_;
    bool aspiCompletesLater_ = false;
    AspiExecRequest* pendingAspi_ = nullptr;

    HostHandle nextHandle_ = 100;
    std::map<HostHandle, int> openDrives_;  // handle -> physical drive number
    std::set<HostHandle> events_;
    std::vector<std::string> openAttempts_;
    int passThroughCalls_ = 0;
    int aspiCalls_ = 0;
};

}  // namespace vp::device
