/*
 * Simulates the USB host controller and hub as a bus driver under the simulated kernel. attach
 * gives each device model a physical device object, and every IRP sent to it reaches dispatch.
 * submit pends URB submissions, and execute runs them later as scheduled kernel events, calling
 * run to turn each URB into control, bulk-in or bulk-out calls on the model. Each port keeps the
 * pipes made by select-configuration, their halt flags, the queued and silent IRPs, power state,
 * capabilities and one wait-wake IRP. detach fails everything pending, and destroy deletes the
 * port.
 */
#include "host_controller.h"

#include <algorithm>
#include <cstring>

#include "wdm/usbd.h"

namespace vp::sim::usb {

using namespace vp::wdm;

namespace {

// Every transfer waits one frame of 1000 microseconds before it runs.
constexpr std::uint64_t kFrameMicroseconds = 1000;
// 0x10000 bytes caps both the length of a bulk transfer and the byte part of its delay.
constexpr std::uint32_t kMaximumTransfer = 0x10000;

// A pipe handle given to the driver is the address of one of these.
struct Pipe {
    std::uint8_t endpoint;
    UsbdPipeType type;
    std::uint16_t maxPacket;
    std::uint8_t interval;
    // Set on a stall, or on a short bulk read without short-transfer permission; it is cleared by
    // a reset-pipe URB, and a new configuration replaces the pipe altogether.
    bool halted = false;
};

struct InterfaceLayout {
    std::uint8_t number, alternate, interfaceClass, subclass, protocol;
    std::vector<UsbEndpointDescriptor> endpoints;
};

// The interfaces and endpoints of a configuration descriptor, read as far as it is well formed.
std::vector<InterfaceLayout> layoutOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<InterfaceLayout> layout;
    // The walk is bounded by wTotalLength in bytes 2 and 3, or by the bytes actually present if
    // there are fewer.
    std::size_t total =
        bytes.size() >= 4 ? std::min<std::size_t>(bytes.size(), bytes[2] | bytes[3] << 8) : 0;
    for (std::size_t at = 0; at + 2 <= total;) {
        std::uint8_t length = bytes[at];
        // A descriptor shorter than its two header bytes, or one reaching past total, ends the
        // walk, keeping the interfaces found so far.
        if (length < 2 || at + length > total)
            break;
        std::uint8_t type = bytes[at + 1];
        // Offsets 2, 3, 5, 6 and 7 of an interface descriptor hold its number, alternate setting,
        // class, subclass and protocol.
        if (type == USB_INTERFACE_DESCRIPTOR_TYPE && length >= 9) {
            layout.push_back(
                {bytes[at + 2], bytes[at + 3], bytes[at + 5], bytes[at + 6], bytes[at + 7], {}});
        } else if (type == USB_ENDPOINT_DESCRIPTOR_TYPE && length >= 7 && !layout.empty()) {
            UsbEndpointDescriptor e;
            std::memcpy(&e, &bytes[at], sizeof e);
            layout.back().endpoints.push_back(e);
        }
        // Example: a 32-byte configuration of 9 + 9 + 7 + 7 bytes passes over its own 9-byte
        // header and yields one interface with two endpoints.
        at += length;
    }
    return layout;
}

UsbdPipeType pipeTypeOf(std::uint8_t attributes) {
    // Only the transfer type bits of bmAttributes are kept, and their value is taken as the pipe
    // type.
    return static_cast<UsbdPipeType>(attributes & USB_ENDPOINT_TYPE_MASK);
}

}  // namespace

struct HostController::Port {
    std::shared_ptr<UsbDeviceModel> model;
    DeviceObject* pdo = nullptr;
    // Set by detach; the port stays in ports_ until destroy, and submits to it fail at once.
    bool gone = false;
    std::vector<std::unique_ptr<Pipe>> pipes;
    struct Queued {
        Irp* irp;
        Kernel::EventId event;
    };
    // Transfers waiting for their scheduled event; the event id lets cancel and teardown stop that
    // event.
    std::vector<Queued> queued;
    // Transfers the model answered with silence; they stay pending until they are cancelled or the
    // device is detached.
    std::vector<Irp*> silent;
    DevicePowerState power = PowerDeviceD0;
    DeviceCapabilities capabilities{};
    // At most one wait-wake IRP is held at a time.
    Irp* waitWake = nullptr;

    // A handle from an earlier configuration or from another port matches nothing, and the
    // transfer fails with an invalid handle.
    Pipe* findPipe(UsbdPipeHandle handle) {
        for (auto& pipe : pipes) {
            if (pipe.get() == handle)
                return pipe.get();
        }
        return nullptr;
    }
};

namespace {

struct PdoExtension {
    // The static dispatch and cancel routines reach the controller through this pointer in each
    // PDO's extension.
    HostController* controller;
};

NTSTATUS busDispatch(DeviceObject* pdo, Irp* irp) {
    return static_cast<PdoExtension*>(pdo->deviceExtension)->controller->dispatch(pdo, irp);
}

void busCancel(DeviceObject* pdo, Irp* irp) {
    static_cast<PdoExtension*>(pdo->deviceExtension)->controller->cancel(pdo, irp);
}

DeviceCapabilities defaultCapabilities() {
    DeviceCapabilities caps{};
    caps.size = sizeof caps;
    caps.version = 1;
    caps.flags = 0x10;  // removable
    caps.deviceState[PowerSystemWorking] = PowerDeviceD0;
    // Every sleeping system state maps to D3, and wake is allowed up to S3 with the device at D2.
    for (int s = PowerSystemSleeping1; s < PowerSystemMaximum; ++s)
        caps.deviceState[s] = PowerDeviceD3;
    caps.systemWake = PowerSystemSleeping3;
    caps.deviceWake = PowerDeviceD2;
    return caps;
}

}  // namespace

HostController::HostController(Kernel& kernel) : kernel_(kernel) {
    busDriver_.name = u"\\Driver\\usbhub";
    // Every major function goes to busDispatch, so all IRPs sent to a PDO reach dispatch.
    for (auto& entry : busDriver_.majorFunction)
        entry = busDispatch;
}

HostController::~HostController() {
    // Scheduled events capture this and references to ports, so none may fire after the controller
    // is gone.
    for (auto& port : ports_) {
        for (auto& q : port->queued)
            kernel_.cancelScheduled(q.event);
    }
}

HostController::Port* HostController::portOf(DeviceObject* pdo) {
    for (auto& port : ports_) {
        if (port->pdo == pdo)
            return port.get();
    }
    return nullptr;
}

DeviceObject* HostController::attach(std::shared_ptr<UsbDeviceModel> model) {
    auto port = std::make_unique<Port>();
    port->model = std::move(model);
    port->capabilities = defaultCapabilities();
    std::u16string name = u"\\Device\\USBPDO-";
    // Port numbers only grow, giving \Device\USBPDO-0, -1 and so on, even after devices leave.
    for (char c : std::to_string(nextPortNumber_++))
        name.push_back(static_cast<char16_t>(c));
    // UnicodeString lengths count bytes, two per UTF-16 unit.
    UnicodeString unicodeName{static_cast<std::uint16_t>(name.size() * 2),
                              static_cast<std::uint16_t>(name.size() * 2), name.data()};
    DeviceObject* pdo = nullptr;
    if (!NT_SUCCESS(IoCreateDevice(&busDriver_, sizeof(PdoExtension), &unicodeName, FILE_DEVICE_USB,
                                   0, false, &pdo))) {
        // On failure the port is dropped, and the model is not attached.
        return nullptr;
    }
    static_cast<PdoExtension*>(pdo->deviceExtension)->controller = this;
    // Clearing the initializing flag lets other drivers attach to the new PDO.
    pdo->flags &= ~DO_DEVICE_INITIALIZING;
    port->pdo = pdo;
    ports_.push_back(std::move(port));
    return pdo;
}

void HostController::detach(DeviceObject* pdo) {
    Port* port = portOf(pdo);
    if (port == nullptr || port->gone)
        return;
    // Marking the port gone first makes any later submit fail at once instead of queueing.
    port->gone = true;
    KIRQL old;
    // The pending IRPs and the wait-wake IRP are completed here at DISPATCH_LEVEL.
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    std::vector<Irp*> failing;
    for (auto& q : port->queued) {
        kernel_.cancelScheduled(q.event);
        failing.push_back(q.irp);
    }
    failing.insert(failing.end(), port->silent.begin(), port->silent.end());
    // Both lists are emptied before any IRP completes, so cancel and execute no longer find the
    // IRPs completed here.
    port->queued.clear();
    port->silent.clear();
    for (Irp* irp : failing) {
        // Each IRP loses its cancel routine and gets the device-gone status in the URB of its
        // current stack location before it is completed.
        IoSetCancelRoutine(irp, nullptr);
        static_cast<Urb*>(irp->stack[static_cast<std::size_t>(irp->currentLocation - 1)]
                              .parameters.others.argument1)
            ->hdr.status = USBD_STATUS_DEVICE_GONE;
        complete(irp, STATUS_DEVICE_NOT_CONNECTED);
    }
    // If the cancel routine is already gone, a cancellation owns the wait-wake IRP and cancel()
    // completes it instead.
    if (port->waitWake != nullptr && IoSetCancelRoutine(port->waitWake, nullptr) != nullptr) {
        Irp* wake = port->waitWake;
        port->waitWake = nullptr;
        complete(wake, STATUS_NO_SUCH_DEVICE);
    }
    KeLowerIrql(old);
}

void HostController::destroy(DeviceObject* pdo) {
    for (auto it = ports_.begin(); it != ports_.end(); ++it) {
        if ((*it)->pdo == pdo) {
            // Scheduled events hold references to the port, so they are stopped before the port is
            // erased.
            for (auto& q : (*it)->queued)
                kernel_.cancelScheduled(q.event);
            ports_.erase(it);
            break;
        }
    }
    // The PDO is deleted even when no port matched it.
    IoDeleteDevice(pdo);
}

UsbDeviceModel* HostController::modelOf(DeviceObject* pdo) {
    Port* port = portOf(pdo);
    return port == nullptr ? nullptr : port->model.get();
}

DevicePowerState HostController::powerStateOf(DeviceObject* pdo) {
    Port* port = portOf(pdo);
    // An unknown PDO reports PowerDeviceUnspecified.
    return port == nullptr ? PowerDeviceUnspecified : port->power;
}

void HostController::setCapabilities(DeviceObject* pdo, const DeviceCapabilities& caps) {
    if (Port* port = portOf(pdo))
        port->capabilities = caps;
}

bool HostController::signalWake(DeviceObject* pdo) {
    Port* port = portOf(pdo);
    if (port == nullptr || port->waitWake == nullptr)
        return false;
    Irp* irp = port->waitWake;
    // A null return means a cancellation already owns the IRP, so no wake is reported.
    if (IoSetCancelRoutine(irp, nullptr) == nullptr)
        return false;
    port->waitWake = nullptr;
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    complete(irp, STATUS_SUCCESS);
    KeLowerIrql(old);
    return true;
}

std::size_t HostController::pendingTransfers() const {
    std::size_t n = 0;
    // Parked silent transfers count as pending, as well as queued ones.
    for (const auto& port : ports_)
        n += port->queued.size() + port->silent.size();
    return n;
}

void HostController::complete(Irp* irp, NTSTATUS status) {
    irp->ioStatus.status =
        status;  // information stays: bus relations keep the function driver's list
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

NTSTATUS HostController::dispatch(DeviceObject* pdo, Irp* irp) {
    Port* port = portOf(pdo);
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    // Starting from the IRP's own status lets requests with no case here pass through unchanged,
    // such as bus relations, unlisted PnP minor functions and system control.
    NTSTATUS status = irp->ioStatus.status;
    switch (location->majorFunction) {
        case IRP_MJ_INTERNAL_DEVICE_CONTROL:
            if (port != nullptr && location->parameters.deviceIoControl.ioControlCode ==
                                       IOCTL_INTERNAL_USB_SUBMIT_URB) {
                // submit pends or completes the IRP itself, so dispatch returns without completing
                // it again.
                return submit(*port, irp);
            }
            status = STATUS_INVALID_DEVICE_REQUEST;
            break;
        case IRP_MJ_PNP:
            switch (location->minorFunction) {
                case IRP_MN_QUERY_CAPABILITIES:
                    if (port != nullptr &&
                        location->parameters.deviceCapabilities.capabilities != nullptr) {
                        *location->parameters.deviceCapabilities.capabilities = port->capabilities;
                    }
                    status = STATUS_SUCCESS;
                    break;
                case IRP_MN_QUERY_DEVICE_RELATIONS:
                    // Only target relations are answered: a one-entry list holding this PDO,
                    // referenced for the caller.
                    if (location->parameters.queryDeviceRelations.type == TargetDeviceRelation) {
                        auto* relations = static_cast<DeviceRelations*>(ExAllocatePoolWithTag(
                            PagedPool, deviceRelationsSize(1), kIoManagerTag));
                        if (relations == nullptr) {
                            status = STATUS_INSUFFICIENT_RESOURCES;
                            break;
                        }
                        ObReferenceObject(pdo);
                        relations->count = 1;
                        relations->objects[0] = pdo;
                        // The list goes back through ioStatus.information, which complete leaves
                        // in place.
                        irp->ioStatus.information = reinterpret_cast<std::uintptr_t>(relations);
                        status = STATUS_SUCCESS;
                    }
                    break;  // bus relations of a USB function: what the function driver answered
                            // stays
                case IRP_MN_START_DEVICE:
                case IRP_MN_QUERY_REMOVE_DEVICE:
                case IRP_MN_REMOVE_DEVICE:
                case IRP_MN_CANCEL_REMOVE_DEVICE:
                case IRP_MN_STOP_DEVICE:
                case IRP_MN_QUERY_STOP_DEVICE:
                case IRP_MN_CANCEL_STOP_DEVICE:
                case IRP_MN_SURPRISE_REMOVAL:
                    status = STATUS_SUCCESS;
                    break;
                default:
                    break;
            }
            break;
        case IRP_MJ_POWER:
            if (location->minorFunction == IRP_MN_SET_POWER) {
                if (port != nullptr && location->parameters.power.type == DevicePowerStateType) {
                    // Only device power IRPs change the recorded state; system power IRPs just
                    // succeed.
                    port->power = location->parameters.power.state.deviceState();
                }
                status = STATUS_SUCCESS;
            } else if (location->minorFunction == IRP_MN_QUERY_POWER) {
                status = STATUS_SUCCESS;
            } else if (location->minorFunction == IRP_MN_WAIT_WAKE && port != nullptr) {
                // A second wait-wake while one is held fails with STATUS_DEVICE_BUSY.
                if (port->waitWake != nullptr) {
                    status = STATUS_DEVICE_BUSY;
                    break;
                }
                IoMarkIrpPending(irp);
                port->waitWake = irp;
                // The IRP stays with the port until signalWake, cancel or detach completes it.
                IoSetCancelRoutine(irp, busCancel);
                return STATUS_PENDING;
            }
            break;
        case IRP_MJ_SYSTEM_CONTROL:
            break;
        default:
            status = STATUS_INVALID_DEVICE_REQUEST;
            break;
    }
    complete(irp, status);
    return status;
}

void HostController::cancel(DeviceObject* pdo, Irp* irp) {
    Port* port = portOf(pdo);
    if (port == nullptr)
        return;
    // Reached from busCancel or directly from execute. It completes only an IRP still held in one
    // of the port's lists, so an IRP already taken out elsewhere is left alone.
    if (port->waitWake == irp) {
        port->waitWake = nullptr;
        return complete(irp, STATUS_CANCELLED);
    }
    auto queued = std::find_if(port->queued.begin(), port->queued.end(),
                               [irp](const Port::Queued& q) { return q.irp == irp; });
    if (queued != port->queued.end()) {
        // Stopping the queued IRP's event means execute never runs for it.
        kernel_.cancelScheduled(queued->event);
        port->queued.erase(queued);
    } else {
        auto silent = std::find(port->silent.begin(), port->silent.end(), irp);
        if (silent == port->silent.end())
            return;
        port->silent.erase(silent);
    }
    auto* urb = static_cast<Urb*>(IoGetCurrentIrpStackLocation(irp)->parameters.others.argument1);
    urb->hdr.status = USBD_STATUS_CANCELED;
    if (logging_) {
        // Cancelled transfers are logged with zero counts and the cancelled flag set.
        log_.push_back(TransferRecord{kernel_.now(), urb->hdr.function, 0, 0, 0, 0, 0, 0,
                                      TransferResult::Answer::Silent, true});
    }
    complete(irp, STATUS_CANCELLED);
}

NTSTATUS HostController::submit(Port& port, Irp* irp) {
    auto* urb = static_cast<Urb*>(IoGetCurrentIrpStackLocation(irp)->parameters.others.argument1);
    // A missing URB, or one too short for its header, fails at once without pending.
    if (urb == nullptr || urb->hdr.length < sizeof(UrbHeader)) {
        complete(irp, STATUS_INVALID_PARAMETER);
        return STATUS_INVALID_PARAMETER;
    }
    if (port.gone) {
        urb->hdr.status = USBD_STATUS_DEVICE_GONE;
        complete(irp, STATUS_DEVICE_NOT_CONNECTED);
        return STATUS_DEVICE_NOT_CONNECTED;
    }
    urb->hdr.status = USBD_STATUS_PENDING;
    std::uint64_t bytes = 0;
    if (urb->hdr.function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER &&
        urb->hdr.length >= urbLength(sizeof(UrbBulkOrInterruptTransfer))) {
        // Only a bulk or interrupt transfer adds byte time to the delay: a 512-byte read runs 1512
        // microseconds after submission, and 100000 bytes wait 1000 + 65536.
        bytes = urb->bulkOrInterruptTransfer.transferBufferLength;
    }
    IoMarkIrpPending(irp);
    IoSetCancelRoutine(irp, busCancel);
    // A frame of latency plus about a microsecond per byte (full speed).
    Kernel::EventId event =
        kernel_.schedule(kFrameMicroseconds + std::min<std::uint64_t>(bytes, kMaximumTransfer),
                         [this, &port, irp] { execute(port, irp); });
    port.queued.push_back(Port::Queued{irp, event});
    return STATUS_PENDING;
}

void HostController::execute(Port& port, Irp* irp) {
    // The IRP leaves the queue first, whatever happens next.
    std::erase_if(port.queued, [irp](const Port::Queued& q) { return q.irp == irp; });
    if (IoSetCancelRoutine(irp, nullptr) == nullptr)
        return;  // being cancelled
    auto* urb = static_cast<Urb*>(IoGetCurrentIrpStackLocation(irp)->parameters.others.argument1);
    std::uint32_t moved = 0;
    UsbdStatus status = USBD_STATUS_SUCCESS;
    TransferResult result = run(port, urb, &moved, &status);
    if (result.answer == TransferResult::Answer::Silent) {
        port.silent.push_back(irp);
        // A silent answer parks the IRP and gives it a fresh cancel routine.
        IoSetCancelRoutine(irp, busCancel);
        // A cancel that came while the IRP had no cancel routine never calls busCancel. So if the
        // cancel flag is set and the routine can be taken back, this path cancels the IRP itself.
        if (irp->cancel && IoSetCancelRoutine(irp, nullptr) != nullptr)
            cancel(port.pdo, irp);
        return;
    }
    urb->hdr.status = status;
    // The USBD status left by run decides between STATUS_SUCCESS and STATUS_UNSUCCESSFUL.
    complete(irp, USBD_SUCCESS(status) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL);
}

namespace {

TransferResult selectConfiguration(UsbDeviceModel& model, Urb* urb,
                                   std::vector<std::unique_ptr<Pipe>>& pipes, void* handle,
                                   UsbdStatus* status) {
    // A URB too short to reach the interface list is refused without asking the model.
    if (urb->hdr.length < urbLength(offsetof(UrbSelectConfiguration, interface))) {
        *status = USBD_STATUS_INVALID_PARAMETER;
        return TransferResult::done(0);
    }
    std::uint8_t noData[1] = {};
    // A null descriptor means unconfigure: SET_CONFIGURATION with value 0 goes to the model, and
    // all pipes are dropped only if it answers.
    if (urb->selectConfiguration.configurationDescriptor == nullptr) {
        TransferResult r = model.control({0x00, 9, 0, 0, 0}, std::span<std::uint8_t>(noData, 0));
        if (r.answer == TransferResult::Answer::Done)
            pipes.clear();
        *status =
            r.answer == TransferResult::Answer::Stall ? USBD_STATUS_STALL_PID : USBD_STATUS_SUCCESS;
        return r;
    }
    std::vector<std::uint8_t> bytes = model.configurationDescriptor();
    std::vector<InterfaceLayout> layout = layoutOf(bytes);
    std::vector<std::unique_ptr<Pipe>> created;
    bool any = false;
    for (auto* info = firstInterfaceOf(urb); info != nullptr; info = nextInterfaceOf(urb, info)) {
        auto match = std::find_if(layout.begin(), layout.end(), [info](const InterfaceLayout& l) {
            return l.number == info->interfaceNumber && l.alternate == info->alternateSetting;
        });
        // Each interface the driver lists must exist with that alternate setting and have exactly
        // as many endpoints as it claims pipes; otherwise the pipe set is left as it was.
        if (match == layout.end() || match->endpoints.size() != info->numberOfPipes) {
            *status = USBD_STATUS_INVALID_PARAMETER;
            return TransferResult::done(0);
        }
        any = true;
        info->interfaceClass = match->interfaceClass;
        info->interfaceSubClass = match->subclass;
        info->interfaceProtocol = match->protocol;
        // The port's address serves as both the interface handle and the configuration handle.
        info->interfaceHandle = handle;
        for (std::uint32_t k = 0; k < info->numberOfPipes; ++k) {
            const UsbEndpointDescriptor& e = match->endpoints[k];
            auto pipe = std::make_unique<Pipe>(Pipe{e.bEndpointAddress, pipeTypeOf(e.bmAttributes),
                                                    e.wMaxPacketSize, e.bInterval, false});
            UsbdPipeInformation* out = pipeAt(info, k);
            out->endpointAddress = pipe->endpoint;
            out->pipeType = pipe->type;
            out->maximumPacketSize = pipe->maxPacket;
            out->interval = pipe->interval;
            // The pipe handle is the Pipe's address, and unique_ptr keeps that address fixed while
            // the vectors move.
            out->pipeHandle = pipe.get();
            created.push_back(std::move(pipe));
        }
    }
    // A request that names no interfaces is refused.
    if (!any) {
        *status = USBD_STATUS_INVALID_PARAMETER;
        return TransferResult::done(0);
    }
    // bConfigurationValue sits at offset 5; a descriptor too short for it selects configuration 1.
    std::uint8_t value = bytes.size() > 5 ? bytes[5] : 1;
    TransferResult r = model.control({0x00, 9, value, 0, 0}, std::span<std::uint8_t>(noData, 0));
    if (r.answer == TransferResult::Answer::Stall)
        *status = USBD_STATUS_STALL_PID;
    if (r.answer == TransferResult::Answer::Done) {
        // The new pipes replace the old ones only when the model accepted SET_CONFIGURATION; a
        // stall or silence leaves the previous pipes in force.
        pipes = std::move(created);
        urb->selectConfiguration.configurationHandle = handle;
    }
    return r;
}

}  // namespace

TransferResult HostController::run(Port& port, Urb* urb, std::uint32_t* moved, UsbdStatus* status) {
    UsbDeviceModel& model = *port.model;
    TransferRecord record{
        kernel_.now(), urb->hdr.function, 0, 0, 0, 0, 0, 0, TransferResult::Answer::Done, false};
    TransferResult result = TransferResult::done(0);
    // invalid sets a USBD error and answers done with nothing moved, so execute completes the IRP
    // as unsuccessful.
    auto invalid = [&](UsbdStatus code) {
        *status = code;
        return TransferResult::done(0);
    };
    switch (urb->hdr.function) {
        case URB_FUNCTION_SELECT_CONFIGURATION:
            result = selectConfiguration(model, urb, port.pipes, &port, status);
            break;
        case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER: {
            if (urb->hdr.length < urbLength(sizeof(UrbBulkOrInterruptTransfer))) {
                result = invalid(USBD_STATUS_INVALID_PARAMETER);
                break;
            }
            UrbBulkOrInterruptTransfer& t = urb->bulkOrInterruptTransfer;
            Pipe* pipe = port.findPipe(t.pipeHandle);
            bool in = (t.transferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
            std::uint32_t length = t.transferBufferLength;
            // The length field is zeroed at once so that every failure path reports nothing moved,
            // while length keeps the requested size.
            t.transferBufferLength = 0;
            if (pipe == nullptr) {
                result = invalid(USBD_STATUS_INVALID_PIPE_HANDLE);
                break;
            }
            record.endpoint = pipe->endpoint;
            record.asked = length;
            // The transfer direction must match bit 7 of the endpoint address.
            if (in != ((pipe->endpoint & USB_ENDPOINT_DIRECTION_IN) != 0) ||
                length > kMaximumTransfer || (length > 0 && t.transferBuffer == nullptr)) {
                result = invalid(USBD_STATUS_INVALID_PARAMETER);
                break;
            }
            // A halted pipe fails without reaching the model until RESET_PIPE clears it.
            if (pipe->halted) {
                result = invalid(USBD_STATUS_ENDPOINT_HALTED);
                break;
            }
            auto* buffer = static_cast<std::uint8_t*>(t.transferBuffer);
            result =
                in ? model.bulkIn(pipe->endpoint, std::span<std::uint8_t>(buffer, length))
                   : model.bulkOut(pipe->endpoint, std::span<const std::uint8_t>(buffer, length));
            if (result.answer == TransferResult::Answer::Stall) {
                // The stall halts the pipe here, so later transfers on it fail until it is reset.
                pipe->halted = true;
                *status = USBD_STATUS_STALL_PID;
            } else if (result.answer == TransferResult::Answer::Done) {
                *moved = std::min(result.length, length);
                t.transferBufferLength = *moved;
                // Example: a 512-byte read answered with 36 bytes moves 36; without
                // USBD_SHORT_TRANSFER_OK that is an underrun, and the pipe halts as well.
                if (in && *moved < length && (t.transferFlags & USBD_SHORT_TRANSFER_OK) == 0) {
                    pipe->halted = true;
                    *status = USBD_STATUS_DATA_UNDERRUN;
                }
            }
            break;
        }
        case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
            if (urb->hdr.length < urbLength(sizeof(UrbControlDescriptorRequest))) {
                result = invalid(USBD_STATUS_INVALID_PARAMETER);
                break;
            }
            UrbControlDescriptorRequest& d = urb->controlDescriptorRequest;
            // wLength is 16 bits, so a longer request is cut to 0xFFFF.
            std::uint32_t length = std::min<std::uint32_t>(d.transferBufferLength, 0xFFFF);
            d.transferBufferLength = 0;
            record.descriptorType = d.descriptorType;
            record.asked = length;
            if (length > 0 && d.transferBuffer == nullptr) {
                result = invalid(USBD_STATUS_INVALID_PARAMETER);
                break;
            }
            // A standard GET_DESCRIPTOR: the type goes in the high byte of wValue, the index in
            // the low byte, and the language in wIndex.
            SetupPacket setup{0x80, 6, static_cast<std::uint16_t>(d.descriptorType << 8 | d.index),
                              d.languageId, static_cast<std::uint16_t>(length)};
            result = model.control(
                setup,
                std::span<std::uint8_t>(static_cast<std::uint8_t*>(d.transferBuffer), length));
            if (result.answer == TransferResult::Answer::Stall)
                *status = USBD_STATUS_STALL_PID;
            if (result.answer == TransferResult::Answer::Done)
                d.transferBufferLength = *moved = std::min(result.length, length);
            break;
        }
        case URB_FUNCTION_VENDOR_DEVICE:
        case URB_FUNCTION_VENDOR_INTERFACE:
        case URB_FUNCTION_VENDOR_ENDPOINT:
        case URB_FUNCTION_CLASS_DEVICE:
        case URB_FUNCTION_CLASS_INTERFACE:
        case URB_FUNCTION_CLASS_ENDPOINT: {
            if (urb->hdr.length < urbLength(sizeof(UrbControlVendorOrClassRequest))) {
                result = invalid(USBD_STATUS_INVALID_PARAMETER);
                break;
            }
            UrbControlVendorOrClassRequest& v = urb->controlVendorClassRequest;
            bool in = (v.transferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
            std::uint32_t length = std::min<std::uint32_t>(v.transferBufferLength, 0xFFFF);
            v.transferBufferLength = 0;
            // The six function codes are taken as consecutive, vendor before class and each group
            // ordered device, interface, endpoint. The offset from URB_FUNCTION_VENDOR_DEVICE
            // modulo 3 is therefore the recipient field of bmRequestType.
            bool vendor = urb->hdr.function <= URB_FUNCTION_VENDOR_ENDPOINT;
            std::uint8_t recipient =
                static_cast<std::uint8_t>((urb->hdr.function - URB_FUNCTION_VENDOR_DEVICE) % 3);
            record.request = v.request;
            record.value = v.value;
            record.asked = length;
            if (length > 0 && v.transferBuffer == nullptr) {
                result = invalid(USBD_STATUS_INVALID_PARAMETER);
                break;
            }
            // Example, with those codes consecutive: an IN class request to an interface becomes
            // 0x80 | 0x20 | 1 = 0xA1.
            SetupPacket setup{
                static_cast<std::uint8_t>((in ? 0x80 : 0) | (vendor ? 0x40 : 0x20) | recipient),
                v.request, v.value, v.index, static_cast<std::uint16_t>(length)};
            result = model.control(
                setup,
                std::span<std::uint8_t>(static_cast<std::uint8_t*>(v.transferBuffer), length));
            if (result.answer == TransferResult::Answer::Stall)
                *status = USBD_STATUS_STALL_PID;
            // For OUT, the whole buffer counts as sent, whatever length the model reports.
            if (result.answer == TransferResult::Answer::Done) {
                *moved = in ? std::min(result.length, length) : length;
                v.transferBufferLength = *moved;
                // A short control read is an underrun, but unlike a bulk read it halts nothing.
                if (in && *moved < length && (v.transferFlags & USBD_SHORT_TRANSFER_OK) == 0) {
                    *status = USBD_STATUS_DATA_UNDERRUN;
                }
            }
            break;
        }
        case URB_FUNCTION_RESET_PIPE: {
            if (urb->hdr.length < urbLength(sizeof(UrbPipeRequest))) {
                result = invalid(USBD_STATUS_INVALID_PARAMETER);
                break;
            }
            Pipe* pipe = port.findPipe(urb->pipeRequest.pipeHandle);
            if (pipe == nullptr) {
                result = invalid(USBD_STATUS_INVALID_PIPE_HANDLE);
                break;
            }
            record.endpoint = pipe->endpoint;
            std::uint8_t none[1] = {};
            // CLEAR_FEATURE(ENDPOINT_HALT) to the endpoint: request type 0x02 is a standard
            // request to an endpoint, request 1, feature 0.
            result =
                model.control({0x02, 1, 0, pipe->endpoint, 0}, std::span<std::uint8_t>(none, 0));
            // A stall from the model still clears the halt here; only silence keeps it.
            if (result.answer != TransferResult::Answer::Silent)
                pipe->halted = false;
            break;
        }
        default:
            // URB functions not listed above are refused.
            result = invalid(USBD_STATUS_INVALID_URB_FUNCTION);
            break;
    }
    // The record is filled in for every outcome, but it reaches the log only while logging is on.
    record.moved = *moved;
    record.answer = result.answer;
    if (logging_)
        log_.push_back(record);
    return result;
}

}  // namespace vp::sim::usb
