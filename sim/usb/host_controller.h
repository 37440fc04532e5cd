// The simulated USB host controller and hub: for every attached device
// model it owns the physical device object (PDO) the function driver
// attaches to, answers the bus driver's share of Plug and Play and power,
// and executes the USB request blocks the function driver submits - each one
// after a short latency on the virtual clock, at DISPATCH_LEVEL, completing
// the request like a real controller would (stalls halt the pipe until it is
// reset; a silent device leaves the request pending until it is cancelled).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "usb_device_model.h"
#include "wdm/kernel.h"
#include "wdm/usb.h"

namespace vp::sim::usb {

struct TransferRecord {
    std::uint64_t time;
    std::uint16_t function;  // URB_FUNCTION_*
    std::uint8_t endpoint;   // bulk: endpoint address; control: 0
    std::uint8_t request;    // control: bRequest
    std::uint8_t descriptorType;
    std::uint16_t value;
    std::uint32_t asked;
    std::uint32_t moved;
    TransferResult::Answer answer;
    bool cancelled;
};

class HostController {
  public:
    struct Port;

    explicit HostController(vp::wdm::Kernel& kernel);
    ~HostController();

    // Attaches a device: a new physical device object on the bus.
    vp::wdm::DeviceObject* attach(std::shared_ptr<UsbDeviceModel> model);
    // The device is pulled out: every transfer in progress fails, new ones fail at once.
    void detach(vp::wdm::DeviceObject* pdo);
    // Deletes the physical device object once the function driver has let go of it.
    void destroy(vp::wdm::DeviceObject* pdo);

    UsbDeviceModel* modelOf(vp::wdm::DeviceObject* pdo);
    vp::wdm::DevicePowerState powerStateOf(vp::wdm::DeviceObject* pdo);
    void setCapabilities(vp::wdm::DeviceObject* pdo, const vp::wdm::DeviceCapabilities& caps);
    // Completes a pending wait-wake request of the device.
    bool signalWake(vp::wdm::DeviceObject* pdo);

    // Every transfer executed, for tests to read.
    const std::vector<TransferRecord>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    void setLogging(bool on) { logging_ = on; }
    std::size_t pendingTransfers() const;

    // Handles requests sent to a physical device object.
    vp::wdm::NTSTATUS dispatch(vp::wdm::DeviceObject* pdo, vp::wdm::Irp* irp);
    void cancel(vp::wdm::DeviceObject* pdo, vp::wdm::Irp* irp);

  private:
    vp::wdm::NTSTATUS submit(Port& port, vp::wdm::Irp* irp);
    void execute(Port& port, vp::wdm::Irp* irp);
    TransferResult run(Port& port, vp::wdm::Urb* urb, std::uint32_t* moved,
                       vp::wdm::UsbdStatus* status);
    void complete(vp::wdm::Irp* irp, vp::wdm::NTSTATUS status);
    Port* portOf(vp::wdm::DeviceObject* pdo);

    vp::wdm::Kernel& kernel_;
    vp::wdm::DriverObject busDriver_;
    std::vector<std::unique_ptr<Port>> ports_;
    std::vector<TransferRecord> log_;
    bool logging_ = true;
    int nextPortNumber_ = 0;
};

}  // namespace vp::sim::usb
