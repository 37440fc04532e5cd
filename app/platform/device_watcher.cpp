/*
 * Wraps a libudev netlink monitor. The constructor filters it to SCSI generic nodes and whole-disk
 * block devices, and descriptor() exposes its socket for the owner to wait on. dispatch() drains
 * it and turns the batch into notices.
 */
#include "device_watcher.h"

#include <libudev.h>

#include <cstring>

namespace vp {

UdevDeviceWatcher::UdevDeviceWatcher() {
    udev_ = udev_new();
    if (udev_ == nullptr) {
        return;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    // When the monitor cannot be made, udev_ stays set for the destructor to release, and
    // running() reports false.
    if (monitor_ == nullptr) {
        return;
    }
    // The recorder appears as a SCSI generic node and a block device.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "scsi_generic", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        // A failed filter or enable drops the monitor, so descriptor() gives -1 and dispatch()
        // does nothing.
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

UdevDeviceWatcher::~UdevDeviceWatcher() {
    if (monitor_ != nullptr) {
        udev_monitor_unref(monitor_);
    }
    if (udev_ != nullptr) {
        udev_unref(udev_);
    }
}

int UdevDeviceWatcher::descriptor() const {
    return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1;
}

void UdevDeviceWatcher::dispatch() {
    if (monitor_ == nullptr) {
        return;
    }
    bool arrived = false;
    bool removed = false;
    // The monitor's socket is non-blocking: receive_device gives null once drained.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        if (action != nullptr && std::strcmp(action, "add") == 0) {
            arrived = true;
        } else if (action != nullptr && std::strcmp(action, "remove") == 0) {
            removed = true;
        }
        udev_device_unref(device);
    }
    // Removal goes first, so a batch holding both an unplug and a plug ends with an arrival. Other
    // actions, such as change, raise nothing.
    if (removed) {
        notifyRemovalComplete();
    }
    if (arrived) {
        notifyArrival();
    }
}

}  // namespace vp
