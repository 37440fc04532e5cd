// The simulated machine behind the kernel layer: one processor, a virtual
// clock, the DPC and work queues, the one-second I/O timer, pool accounting,
// the object namespace and the device-interface registry.
//
// Exactly one Kernel exists at a time; constructing it installs it as the
// machine every kernel call works on. Everything runs on the thread that
// owns it. Waiting (KeWaitForSingleObject, KeYieldProcessor) lets the machine
// run whatever else is due, so a driver that waits at PASSIVE_LEVEL sees its
// completions, DPCs, timers and work items happen meanwhile, in a fixed order:
// DPCs first, then hardware events that are due, then work items, then the
// clock moves to the next hardware event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wdm/io.h"
#include "wdm/ke.h"
#include "wdm/pool.h"

namespace vp::wdm {

struct BugCheck {
    std::uint32_t code;
    std::uintptr_t parameters[4];
};

struct PoolBlock {
    std::size_t bytes;
    std::uint32_t tag;
    PoolType type;
};

struct DeviceInterfaceRecord {
    std::u16string symbolicLink;
    Guid interfaceClass;
    DeviceObject* physicalDevice;
    bool enabled;
};

class Kernel {
  public:
    using Event = std::function<void()>;
    using EventId = std::uint64_t;

    Kernel();
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    static Kernel& current();
    static bool exists();

    // Virtual time in microseconds since the machine started.
    std::uint64_t now() const { return now_; }

    // Hardware events: `event` runs at DISPATCH_LEVEL `delay` microseconds from now.
    EventId schedule(std::uint64_t delay, Event event);
    bool cancelScheduled(EventId id);

    // Runs one unit of work; false when nothing at all is left (no DPC, no
    // work item, no hardware event, no running device timer).
    bool runOne();
    // Runs until only the periodic device timer is left.
    void runUntilIdle();
    // Runs until `done` holds or `limit` virtual microseconds have passed; true if done.
    bool runUntil(const std::function<bool()>& done, std::uint64_t limit);
    // Runs everything due within the next `duration` microseconds and sets the clock there.
    void advance(std::uint64_t duration);

    // A bug check calls `handler` (which must not return, e.g. it throws);
    // without one the process prints the check and aborts.
    void setBugCheckHandler(std::function<void(const BugCheck&)> handler);

    // Pool accounting and failure injection.
    std::vector<PoolBlock> poolInUse() const;
    std::size_t poolBlocksWithTag(std::uint32_t tag) const;
    bool isPoolBlock(const void* block) const;
    std::size_t poolBlockSize(const void* block) const;
    // The next `count` allocations after `skip` successful ones fail.
    void failPoolAllocations(std::size_t skip, std::size_t count = 1);
    std::size_t liveIrps() const { return liveIrps_; }
    std::size_t liveDeviceObjects() const { return devices_.size(); }

    // Object namespace.
    DeviceObject* deviceByName(const std::u16string& name) const;

    // Device interfaces.
    std::vector<DeviceInterfaceRecord> deviceInterfaces() const;
    std::vector<std::u16string> enabledInterfaces(const Guid& interfaceClass) const;
    DeviceObject* interfaceDevice(const std::u16string& symbolicLink) const;

    std::uint64_t dpcsRun() const { return dpcsRun_; }
    std::uint64_t workItemsRun() const { return workItemsRun_; }

    // ---- Used by the kernel layer itself. ----
    struct Internal;
    Internal& internal() { return *internal_; }
    bool runOneBefore(std::uint64_t deadline);
    void stall(std::uint64_t microseconds);
    void timerStarted();
    void addDevice(DeviceObject* device);
    void removeDevice(DeviceObject* device);
    const std::vector<DeviceObject*>& devices() const { return devices_; }
    void irpAllocated() { ++liveIrps_; }
    void irpFreed() { --liveIrps_; }

  private:
    friend struct Internal;
    bool runDueWork();
    void runTimerTick();
    void scheduleTimerTickIfNeeded();

    std::uint64_t now_ = 0;
    std::size_t liveIrps_ = 0;
    std::uint64_t dpcsRun_ = 0;
    std::uint64_t workItemsRun_ = 0;
    std::vector<DeviceObject*> devices_;
    std::unique_ptr<Internal> internal_;
};

// Names for the layer's own pool allocations.
constexpr std::uint32_t kIrpTag = poolTag("Irp ");
constexpr std::uint32_t kDeviceTag = poolTag("Devi");
constexpr std::uint32_t kIoManagerTag = poolTag("IoMg");

std::string narrow(const std::u16string& text);

}  // namespace vp::wdm
