// The simulated Plug and Play manager with the I/O manager's user side:
// loads a driver through its entry point, adds and starts the devices the
// host controller reports, enumerates the child devices they expose, takes
// them through stop, removal, surprise removal and power changes, and lets a
// test play an application that opens a device and sends device controls.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host_controller.h"
#include "wdm/kernel.h"

namespace vp::sim::usb {

using DriverEntryFunction = vp::wdm::NTSTATUS (*)(vp::wdm::DriverObject*, vp::wdm::UnicodeString*);

struct ChildNode {
    vp::wdm::DeviceObject* device = nullptr;
    std::u16string deviceId;
    std::vector<std::u16string> hardwareIds;
    std::u16string instanceId;
    vp::wdm::PnpBusInformation busInformation{};
    bool hasBusInformation = false;
    vp::wdm::NTSTATUS startStatus = vp::wdm::STATUS_PENDING;
};

struct DeviceNode {
    std::shared_ptr<UsbDeviceModel> model;
    vp::wdm::DeviceObject* pdo = nullptr;
    vp::wdm::NTSTATUS addStatus = vp::wdm::STATUS_PENDING;
    vp::wdm::NTSTATUS startStatus = vp::wdm::STATUS_PENDING;
    vp::wdm::DeviceObject* functionDevice = nullptr;  // the device attached on the PDO
    std::vector<ChildNode> children;
    bool present = true;
};

struct IoResult {
    vp::wdm::NTSTATUS status;
    std::uintptr_t information;
};

class PnpManager {
  public:
    PnpManager(vp::wdm::Kernel& kernel, HostController& controller);
    ~PnpManager();

    vp::wdm::NTSTATUS loadDriver(DriverEntryFunction entry);
    vp::wdm::DriverObject& driver() { return driver_; }

    // Attach, add, start and enumerate the children, as on arrival.
    DeviceNode& plug(std::shared_ptr<UsbDeviceModel> model);
    // Only attach and add: the device waits for start.
    DeviceNode& attachAndAdd(std::shared_ptr<UsbDeviceModel> model);
    vp::wdm::NTSTATUS start(DeviceNode& node);
    // Bus relations: new children are queried for their identifiers and started.
    vp::wdm::NTSTATUS enumerateChildren(DeviceNode& node);

    // Orderly removal (query, children, remove), surprise removal (pulled out), stop and restart.
    vp::wdm::NTSTATUS remove(DeviceNode& node);
    void unplug(DeviceNode& node);
    vp::wdm::NTSTATUS stop(DeviceNode& node);
    vp::wdm::NTSTATUS removeChild(DeviceNode& node, std::size_t index);

    vp::wdm::NTSTATUS setSystemPower(DeviceNode& node, vp::wdm::SystemPowerState state);
    vp::wdm::NTSTATUS sendPower(vp::wdm::DeviceObject* target, std::uint8_t minor,
                                vp::wdm::PowerStateType type, vp::wdm::PowerState state);

    // A Plug and Play request to the top of `target`'s stack; the caller frees
    // whatever `information` points at.
    IoResult sendPnp(vp::wdm::DeviceObject* target, std::uint8_t minor,
                     const std::function<void(vp::wdm::IoStackLocation&)>& fill = {});

    // The application side: open (create), device control, close.
    vp::wdm::NTSTATUS open(vp::wdm::DeviceObject* target);
    vp::wdm::NTSTATUS close(vp::wdm::DeviceObject* target);
    IoResult deviceControl(vp::wdm::DeviceObject* target, std::uint32_t code,
                           std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

    std::vector<std::unique_ptr<DeviceNode>>& nodes() { return nodes_; }

  private:
    IoResult send(vp::wdm::DeviceObject* target, std::uint8_t major, std::uint8_t minor,
                  const std::function<void(vp::wdm::IoStackLocation&)>& fill = {});
    IoResult sendAndWait(vp::wdm::DeviceObject* target, vp::wdm::Irp* irp);
    void forgetChildren(DeviceNode& node);

    vp::wdm::Kernel& kernel_;
    HostController& controller_;
    vp::wdm::DriverObject driver_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<DeviceNode>> nodes_;
};

}  // namespace vp::sim::usb
