/*
 * Drives a loaded driver the way the Plug and Play and I/O managers would. Each request is an IRP
 * built for the top of a device's stack and sent with IoCallDriver, and the caller waits until
 * completion has copied out the status and information. Devices arrive through plug or
 * attachAndAdd, which attach a model to the host controller and call the driver's AddDevice. start
 * and enumerateChildren then send start and bus-relations requests, and each new child is asked
 * for its identifiers and started. Removal, surprise removal, stop and power go to the PDO's
 * stack, while open, close and deviceControl play an application's requests.
 */
#include "pnp_manager.h"

#include <algorithm>

namespace vp::sim::usb {

using namespace vp::wdm;

namespace {

// Takes ownership of a pool string returned in an IRP's information field: copies it up to its
// terminator, then frees the pool block. A null pointer gives an empty string and frees nothing.
std::u16string takeString(std::uintptr_t information) {
    auto* text = reinterpret_cast<char16_t*>(information);
    if (text == nullptr)
        return {};
    std::u16string out(text);
    ExFreePool(text);
    return out;
}

std::vector<std::u16string> takeStringList(std::uintptr_t information) {
    auto* text = reinterpret_cast<char16_t*>(information);
    std::vector<std::u16string> out;
    if (text == nullptr)
        return out;
    // Walks a multi-string: each entry is copied, and the cursor steps past it and its terminator,
    // so the walk stops at the empty entry that ends the list. For "A\0BC\0\0" the entries are "A"
    // and "BC", and the cursor moves 2 and then 3 characters.
    for (const char16_t* at = text; *at != 0; at += out.back().size() + 1)
        out.emplace_back(at);
    ExFreePool(text);
    return out;
}

}  // namespace

PnpManager::PnpManager(Kernel& kernel, HostController& controller)
    : kernel_(kernel), controller_(controller) {
    driver_.name = u"\\Driver\\UBMass98";
}

PnpManager::~PnpManager() = default;

NTSTATUS PnpManager::loadDriver(DriverEntryFunction entry) {
    UnicodeString registry;
    RtlInitUnicodeString(&registry,
                         u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\UBMass98");
    // The entry point receives driver_ and the service key path; loaded_ records only whether it
    // returned success.
    NTSTATUS status = entry(&driver_, &registry);
    loaded_ = NT_SUCCESS(status);
    return status;
}

IoResult PnpManager::sendAndWait(DeviceObject* target, Irp* irp) {
    Kevent done;
    KeInitializeEvent(&done, NotificationEvent, false);
    IoResult result{STATUS_PENDING, 0};
    // May run inside IoCallDriver. It copies the final status and information before IoFreeIrp, so
    // result still holds them once the IRP is gone, and then it signals the event.
    irp->ioManagerCompletion = [&](Irp* finished) {
        result = IoResult{finished->ioStatus.status, finished->ioStatus.information};
        IoFreeIrp(finished);
        KeSetEvent(&done, 0, false);
    };
    // Waits both when the driver reports pending and when it returned another status before the
    // IRP completed. result and done are locals captured by reference, so this method must not
    // return before the callback has run.
    if (IoCallDriver(target, irp) == STATUS_PENDING || !done.signaled) {
        KeWaitForSingleObject(&done, Executive, KernelMode, false, nullptr);
    }
    return result;
}

IoResult PnpManager::send(DeviceObject* target, std::uint8_t major, std::uint8_t minor,
                          const std::function<void(IoStackLocation&)>& fill) {
    // Requests go to the top of target's attached stack, and the IRP is sized to that device's
    // stack size so every layer gets a location.
    DeviceObject* top = IoGetAttachedDevice(target);
    Irp* irp = IoAllocateIrp(top->stackSize, false);
    // Plug and Play convention: an IRP starts as not supported, so a stack in which no driver
    // handles the minor function returns STATUS_NOT_SUPPORTED.
    irp->ioStatus.status = STATUS_NOT_SUPPORTED;
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->majorFunction = major;
    next->minorFunction = minor;
    // fill may be empty, in which case only the major and minor codes are set.
    if (fill)
        fill(*next);
    return sendAndWait(top, irp);
}

IoResult PnpManager::sendPnp(DeviceObject* target, std::uint8_t minor,
                             const std::function<void(IoStackLocation&)>& fill) {
    return send(target, IRP_MJ_PNP, minor, fill);
}

NTSTATUS PnpManager::sendPower(DeviceObject* target, std::uint8_t minor, PowerStateType type,
                               PowerState state) {
    return send(target, IRP_MJ_POWER, minor,
                [&](IoStackLocation& next) {
                    next.parameters.power.type = type;
                    next.parameters.power.state = state;
                    // Besides the power type and state, waitWake.powerState gets the system state
                    // taken from state.
                    next.parameters.waitWake.powerState = state.systemState();
                })
        .status;
}

DeviceNode& PnpManager::attachAndAdd(std::shared_ptr<UsbDeviceModel> model) {
    auto node = std::make_unique<DeviceNode>();
    node->model = model;
    node->pdo = controller_.attach(std::move(model));
    // Without an AddDevice routine the node records STATUS_NO_SUCH_DEVICE but is still kept in
    // nodes_ with its PDO attached.
    node->addStatus = driver_.addDevice != nullptr ? driver_.addDevice(&driver_, node->pdo)
                                                   : STATUS_NO_SUCH_DEVICE;
    // Read after AddDevice returns: the PDO's attachedDevice as AddDevice left it.
    node->functionDevice = node->pdo->attachedDevice;
    // Nodes live behind unique_ptr, so the returned reference stays valid as nodes_ grows.
    nodes_.push_back(std::move(node));
    return *nodes_.back();
}

NTSTATUS PnpManager::start(DeviceNode& node) {
    node.startStatus = sendPnp(node.pdo, IRP_MN_START_DEVICE).status;
    return node.startStatus;
}

DeviceNode& PnpManager::plug(std::shared_ptr<UsbDeviceModel> model) {
    DeviceNode& node = attachAndAdd(std::move(model));
    // Children are enumerated only when both AddDevice and the start request succeeded; otherwise
    // the node comes back with the failing status recorded.
    if (NT_SUCCESS(node.addStatus) && NT_SUCCESS(start(node)))
        enumerateChildren(node);
    return node;
}

NTSTATUS PnpManager::enumerateChildren(DeviceNode& node) {
    IoResult result = sendPnp(node.pdo, IRP_MN_QUERY_DEVICE_RELATIONS, [](IoStackLocation& s) {
        s.parameters.queryDeviceRelations.type = BusRelations;
    });
    // A failure, or a success with no relations list, ends here with nothing allocated to free.
    if (!NT_SUCCESS(result.status) || result.information == 0)
        return result.status;
    auto* relations = reinterpret_cast<DeviceRelations*>(result.information);
    // Never read past what the driver allocated, whatever count it wrote.
    std::size_t room = (kernel_.poolBlockSize(relations) - offsetof(DeviceRelations, objects)) /
                       sizeof(DeviceObject*);
    // room is how many pointers fit after the header in the pool block, and the smaller of room
    // and relations->count is used. If objects started at byte 8 with 8-byte pointers, a 40-byte
    // block gives room 4, so a written count of 6 reads only 4 entries.
    std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(relations->count, room));
    for (std::uint32_t i = 0; i < count; ++i) {
        DeviceObject* child = relations->objects[i];
        // A child already in node.children is matched by device pointer and is not queried or
        // started again.
        bool known = std::any_of(node.children.begin(), node.children.end(),
                                 [child](const ChildNode& c) { return c.device == child; });
        if (known) {
            ObDereferenceObject(child);  // the node already holds its reference
            continue;
        }
        ChildNode entry;
        entry.device = child;
        // Each ID query goes to the child's own stack; a failed query leaves the matching field
        // empty.
        auto queryId = [&](BusQueryIdType type) {
            return sendPnp(child, IRP_MN_QUERY_ID,
                           [type](IoStackLocation& s) { s.parameters.queryId.idType = type; });
        };
        IoResult id = queryId(BusQueryDeviceID);
        if (NT_SUCCESS(id.status))
            entry.deviceId = takeString(id.information);
        IoResult hardware = queryId(BusQueryHardwareIDs);
        if (NT_SUCCESS(hardware.status))
            entry.hardwareIds = takeStringList(hardware.information);
        IoResult instance = queryId(BusQueryInstanceID);
        if (NT_SUCCESS(instance.status))
            entry.instanceId = takeString(instance.information);
        IoResult bus = sendPnp(child, IRP_MN_QUERY_BUS_INFORMATION);
        // Bus information is copied by value and its pool block freed. hasBusInformation tells a
        // copied value apart from the default zeroed one.
        if (NT_SUCCESS(bus.status) && bus.information != 0) {
            auto* info = reinterpret_cast<PnpBusInformation*>(bus.information);
            entry.busInformation = *info;
            entry.hasBusInformation = true;
            ExFreePool(info);
        }
        // The child is recorded whatever its start status, and it keeps the reference from the
        // relations list until removeChild drops it.
        entry.startStatus = sendPnp(child, IRP_MN_START_DEVICE).status;
        node.children.push_back(entry);
    }
    // Freed once every counted child is handled; entries beyond count are never read or
    // dereferenced.
    ExFreePool(relations);
    return result.status;
}

NTSTATUS PnpManager::removeChild(DeviceNode& node, std::size_t index) {
    // Copied by value before erase, so the device pointer is still usable for the dereference
    // after the entry is gone. at throws for an index out of range.
    ChildNode child = node.children.at(index);
    NTSTATUS status = sendPnp(child.device, IRP_MN_REMOVE_DEVICE).status;
    node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(index));
    ObDereferenceObject(child.device);
    return status;
}

void PnpManager::forgetChildren(DeviceNode& node) {
    // Removes from the back so that no erase shifts the entries still to be removed.
    while (!node.children.empty())
        removeChild(node, node.children.size() - 1);
}

NTSTATUS PnpManager::remove(DeviceNode& node) {
    NTSTATUS status = sendPnp(node.pdo, IRP_MN_QUERY_REMOVE_DEVICE).status;
    // A refused query is followed by a cancel, and the node keeps its children and stays present.
    if (!NT_SUCCESS(status)) {
        sendPnp(node.pdo, IRP_MN_CANCEL_REMOVE_DEVICE);
        return status;
    }
    // Children are removed before the parent's remove request, and the PDO is detached and
    // destroyed only after that request.
    forgetChildren(node);
    status = sendPnp(node.pdo, IRP_MN_REMOVE_DEVICE).status;
    controller_.detach(node.pdo);
    controller_.destroy(node.pdo);
    node.present = false;
    node.functionDevice = nullptr;
    return status;
}

void PnpManager::unplug(DeviceNode& node) {
    // Unlike remove, the PDO is detached from the controller before any request is sent. Surprise
    // removal and remove follow with no query step, and their statuses are ignored.
    controller_.detach(node.pdo);
    sendPnp(node.pdo, IRP_MN_SURPRISE_REMOVAL);
    forgetChildren(node);
    sendPnp(node.pdo, IRP_MN_REMOVE_DEVICE);
    controller_.destroy(node.pdo);
    node.present = false;
    node.functionDevice = nullptr;
}

NTSTATUS PnpManager::stop(DeviceNode& node) {
    NTSTATUS status = sendPnp(node.pdo, IRP_MN_QUERY_STOP_DEVICE).status;
    // A refused query returns its status without sending a stop or a cancel.
    if (!NT_SUCCESS(status))
        return status;
    return sendPnp(node.pdo, IRP_MN_STOP_DEVICE).status;
}

NTSTATUS PnpManager::setSystemPower(DeviceNode& node, SystemPowerState state) {
    return sendPower(node.pdo, IRP_MN_SET_POWER, SystemPowerStateType, PowerState::ofSystem(state));
}

NTSTATUS PnpManager::open(DeviceObject* target) {
    // Create and close carry nothing beyond the major code; the minor code is 0.
    return send(target, IRP_MJ_CREATE, 0).status;
}

NTSTATUS PnpManager::close(DeviceObject* target) {
    return send(target, IRP_MJ_CLOSE, 0).status;
}

IoResult PnpManager::deviceControl(DeviceObject* target, std::uint32_t code,
                                   std::span<const std::uint8_t> input,
                                   std::span<std::uint8_t> output) {
    DeviceObject* top = IoGetAttachedDevice(target);
    Kevent done;
    KeInitializeEvent(&done, NotificationEvent, false);
    IoStatusBlock status;
    // Unlike send, this IRP comes from IoBuildDeviceIoControlRequest with done and status
    // attached, so completion signals done and fills status instead of running a callback.
    Irp* irp = IoBuildDeviceIoControlRequest(
        code, top, input.data(), static_cast<std::uint32_t>(input.size()), output.data(),
        static_cast<std::uint32_t>(output.size()), false, &done, &status);
    if (irp == nullptr)
        return IoResult{STATUS_INSUFFICIENT_RESOURCES, 0};
    // Same wait rule as sendAndWait: waits on pending, or while done is not yet signaled.
    if (IoCallDriver(top, irp) == STATUS_PENDING || !done.signaled) {
        KeWaitForSingleObject(&done, Executive, KernelMode, false, nullptr);
    }
    return IoResult{status.status, status.information};
}

}  // namespace vp::sim::usb
