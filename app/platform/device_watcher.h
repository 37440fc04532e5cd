// Notices of a device arriving and of a device's removal being complete: the
// main window looks for the recorder again on each. On Linux they come from a
// udev monitor of SCSI generic and block devices; with the simulated recorder
// they come from the user plugging and unplugging it; tests raise them by hand.
#pragma once

#include <functional>

// libudev's handles, declared here so that its header stays in the .cpp.
struct udev;
struct udev_monitor;

namespace vp {

class DeviceWatcher {
  public:
    using Notice = std::function<void()>;

    virtual ~DeviceWatcher() = default;

    void onArrival(Notice notice) { arrival_ = std::move(notice); }
    void onRemovalComplete(Notice notice) { removal_ = std::move(notice); }

  protected:
    void notifyArrival() {
        if (arrival_) {
            arrival_();
        }
    }
    void notifyRemovalComplete() {
        if (removal_) {
            removal_();
        }
    }

  private:
    Notice arrival_;
    Notice removal_;
};

// Notices raised by whoever holds it: the simulated recorder's plug, tests.
class ManualDeviceWatcher : public DeviceWatcher {
  public:
    void arrive() { notifyArrival(); }
    void removeComplete() { notifyRemovalComplete(); }
};

// The udev monitor. The owner waits for its descriptor to become readable
// (a QSocketNotifier in the windows) and then calls dispatch().
class UdevDeviceWatcher : public DeviceWatcher {
  public:
    UdevDeviceWatcher();
    ~UdevDeviceWatcher() override;
    UdevDeviceWatcher(const UdevDeviceWatcher&) = delete;
    UdevDeviceWatcher& operator=(const UdevDeviceWatcher&) = delete;

    // False when udev cannot be reached (no netlink socket, e.g. in a container).
    bool running() const { return monitor_ != nullptr; }
    // The descriptor to wait on; -1 when not running.
    int descriptor() const;
    // Reads every pending event; gives at most one arrival and one removal
    // notice for the batch, since one recorder raises several events.
    void dispatch();

  private:
    ::udev* udev_ = nullptr;
    ::udev_monitor* monitor_ = nullptr;
};

}  // namespace vp
