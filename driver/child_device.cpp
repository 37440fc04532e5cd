// The child disk device: created at the first bus-relations query of its
// function device, it answers Plug and Play and power for itself and names
// itself "VaronUB\DISK" on the "UBMASS" bus.
#include <cstring>
#include <new>

#include "driver_internal.h"
#include "ubmass98/ubmass98.h"

namespace vp::ubmass {

namespace {

// Gives each function device one child disk device. answerBusRelations creates the child at the
// first bus-relations query, naming it \Device\UBMass98 plus a digit from a driver-wide counter,
// and lists it before passing the request down. dispatchChild sends the child's Plug and Play and
// power requests to childPnp and childPower, stores their status and completes the request. The
// device, hardware and instance IDs and the bus information come from pool strings, and the
// instance and bus numbers come from the owner's device-table slot. On removal the owner's
// childDevice pointer is cleared before the device is deleted.
constexpr char16_t kChildNamePrefix[] = u"\\Device\\UBMass98";
constexpr char16_t kDeviceId[] = u"VaronUB\\DISK";
constexpr char16_t kInstancePrefix[] = u"UBMASS";

// Drops the array's terminating zero: lengthOf(u"UBMASS") is 6.
template <std::size_t N>
constexpr std::size_t lengthOf(const char16_t (&)[N]) {
    return N - 1;
}

// The function device whose child this is, by its device-table slot.
int slotOfChildOwner(DeviceObject* child) {
    // Gives -1 when no table entry's extension points at this child.
    for (int slot = 0; slot < kDeviceTableSlots; ++slot) {
        DeviceObject* owner = deviceTableEntry(slot);
        if (owner != nullptr && extensionOf(owner)->childDevice == child)
            return slot;
    }
    return -1;
}

// The owner's slot; a child not in the table takes the first free slot's
// number, and with a full table 0.
std::uint32_t childSlotNumber(DeviceObject* child) {
    int slot = slotOfChildOwner(child);
    if (slot < 0)
        slot = firstFreeDeviceTableSlot();
    return slot < 0 ? 0 : static_cast<std::uint32_t>(slot);
}

// A wide string (or a list of strings) in paged pool, ending in `terminators` zeros.
char16_t* poolString(const char16_t* text, std::size_t length, char16_t extra, int terminators) {
    // For the hardware IDs, "VaronUB\DISK" has 12 characters, and with two terminators the block
    // is 14 characters (28 bytes), a one-entry string list. The instance ID "UBMASS" plus a digit
    // and one terminator is 8 characters.
    std::size_t characters = length + (extra != 0 ? 1 : 0) + static_cast<std::size_t>(terminators);
    auto* out = static_cast<char16_t*>(
        ExAllocatePoolWithTag(PagedPool, characters * sizeof(char16_t), kPoolTag));
    if (out == nullptr)
        return nullptr;
    // Only `length` characters are copied, so `text` needs no terminator of its own.
    std::memcpy(out, text, length * sizeof(char16_t));
    std::size_t at = length;
    if (extra != 0)
        out[at++] = extra;
    for (int i = 0; i < terminators; ++i)
        out[at++] = 0;
    return out;
}

// The reference taken here goes with the list. A null device gives a list with a count of 0.
DeviceRelations* relationsWith(DeviceObject* device) {
    auto* relations = static_cast<DeviceRelations*>(
        ExAllocatePoolWithTag(PagedPool, deviceRelationsSize(1), kPoolTag));
    if (relations == nullptr)
        return nullptr;
    relations->count = 0;
    if (device != nullptr) {
        ObReferenceObject(device);
        relations->objects[0] = device;
        relations->count = 1;
    }
    return relations;
}

DeviceObject* createChild() {
    std::uint8_t& counter = childCounter();
    // Nothing in this file lowers the counter. Because it stays below kMaximumChildren (9), the
    // name's digit is '0' to '8'.
    if (counter >= kMaximumChildren)
        return nullptr;
    char16_t name[lengthOf(kChildNamePrefix) + 2];
    // This copies the prefix with its terminator, which the next line overwrites with the digit.
    std::memcpy(name, kChildNamePrefix, sizeof kChildNamePrefix);
    name[lengthOf(kChildNamePrefix)] = static_cast<char16_t>(u'0' + counter);
    name[lengthOf(kChildNamePrefix) + 1] = 0;
    UnicodeString childName;
    RtlInitUnicodeString(&childName, name);
    DeviceObject* child = nullptr;
    if (!NT_SUCCESS(IoCreateDevice(driverObject(), sizeof(DeviceExtension), &childName,
                                   FILE_DEVICE_MASS_STORAGE, 0, false, &child))) {
        return nullptr;
    }
    // The extension is value-initialized; a child sets only DeviceKind.
    auto* ext = new (child->deviceExtension) DeviceExtension{};
    ext->DeviceKind = kChildDevice;
    child->flags &= ~DO_DEVICE_INITIALIZING;
    // The counter rises only after IoCreateDevice succeeded, so a failed creation uses up no name.
    ++counter;
    return child;
}

NTSTATUS answerQueryId(DeviceObject* child, Irp* irp) {
    char16_t* text = nullptr;
    switch (IoGetCurrentIrpStackLocation(irp)->parameters.queryId.idType) {
        case BusQueryDeviceID:
            text = poolString(kDeviceId, lengthOf(kDeviceId), 0, 1);
            break;
        case BusQueryHardwareIDs:
            text = poolString(kDeviceId, lengthOf(kDeviceId), 0, 2);
            break;
        case BusQueryInstanceID:
            text = poolString(kInstancePrefix, lengthOf(kInstancePrefix),
                              static_cast<char16_t>(u'0' + childSlotNumber(child)), 1);
            break;
        default:
            // Other ID types return the status the request arrived with, which keeps it unchanged.
            return irp->ioStatus.status;
    }
    // dispatchChild does not store STATUS_INSUFFICIENT_RESOURCES, so the request ends as
    // STATUS_UNSUCCESSFUL.
    if (text == nullptr) {
        irp->ioStatus.status = STATUS_UNSUCCESSFUL;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    irp->ioStatus.information = reinterpret_cast<std::uintptr_t>(text);
    return STATUS_SUCCESS;
}

NTSTATUS answerBusInformation(DeviceObject* child, Irp* irp) {
    auto* info = static_cast<PnpBusInformation*>(
        ExAllocatePoolWithTag(PagedPool, sizeof(PnpBusInformation), kPoolTag));
    if (info == nullptr) {
        irp->ioStatus.status = STATUS_UNSUCCESSFUL;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    int slot = slotOfChildOwner(child);
    *info =
        PnpBusInformation{kChildBusType, PNPBus, slot < 0 ? 0u : static_cast<std::uint32_t>(slot)};
    irp->ioStatus.information = reinterpret_cast<std::uintptr_t>(info);
    return STATUS_SUCCESS;
}

// The function device that owns `child` no longer lists it once it is gone,
// so that a later bus-relations query makes a new one instead of naming a
// deleted device.
void forgetChild(DeviceObject* child) {
    for (DeviceObject* d = driverObject()->deviceObject; d != nullptr; d = d->nextDevice) {
        DeviceExtension* ext = extensionOf(d);
        if (ext->DeviceKind == kFunctionDevice && ext->childDevice == child)
            ext->childDevice = nullptr;
    }
}

NTSTATUS childPnp(DeviceObject* child, Irp* irp) {
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    switch (location->minorFunction) {
        // The owner forgets the child before IoDeleteDevice, so it never keeps a pointer to a
        // deleted device.
        case IRP_MN_REMOVE_DEVICE:
            forgetChild(child);
            IoDeleteDevice(child);
            return STATUS_SUCCESS;
        case IRP_MN_QUERY_DEVICE_RELATIONS: {
            // Only the target relation is answered; other relation types keep their incoming
            // status.
            if (location->parameters.queryDeviceRelations.type != TargetDeviceRelation) {
                return irp->ioStatus.status;
            }
            DeviceRelations* relations = relationsWith(child);
            if (relations == nullptr) {
                irp->ioStatus.status = STATUS_UNSUCCESSFUL;
                return STATUS_INSUFFICIENT_RESOURCES;
            }
            irp->ioStatus.information = reinterpret_cast<std::uintptr_t>(relations);
            return STATUS_SUCCESS;
        }
        case IRP_MN_QUERY_ID:
            return answerQueryId(child, irp);
        case IRP_MN_QUERY_BUS_INFORMATION:
            return answerBusInformation(child, irp);
        default:
            // Every other minor code succeeds without doing anything.
            return STATUS_SUCCESS;
    }
}

NTSTATUS childPower(Irp* irp) {
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = irp->ioStatus.status;
    switch (location->minorFunction) {
        case IRP_MN_WAIT_WAKE:
            status = STATUS_NOT_SUPPORTED;
            break;
        case IRP_MN_SET_POWER: {
            PowerStateType type = location->parameters.power.type;
            // Any other power type fails with STATUS_INVALID_PARAMETER.
            status = (type == SystemPowerStateType || type == DevicePowerStateType)
                         ? STATUS_SUCCESS
                         : STATUS_INVALID_PARAMETER;
            break;
        }
        case IRP_MN_QUERY_POWER:
            status = STATUS_SUCCESS;
            break;
        default:
            break;
    }
    // This runs for every power request, whatever its outcome, before dispatchChild completes it.
    PoStartNextPowerIrp(irp);
    return status;
}

}  // namespace

NTSTATUS answerBusRelations(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    // If createChild fails, childDevice stays null, the list has a count of 0, and the next query
    // tries again.
    if (ext->childDevice == nullptr)
        ext->childDevice = createChild();
    DeviceRelations* relations = relationsWith(ext->childDevice);
    if (relations == nullptr) {
        // Without a list, the request is completed here and never passed down.
        irp->ioStatus.status = STATUS_INSUFFICIENT_RESOURCES;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    irp->ioStatus.information = reinterpret_cast<std::uintptr_t>(relations);
    // The answer and success are set before passing down, so the lower drivers see them.
    irp->ioStatus.status = STATUS_SUCCESS;
    return passDown(ext, irp);
}

NTSTATUS dispatchChild(DeviceObject* child, Irp* irp) {
    std::uint8_t major = IoGetCurrentIrpStackLocation(irp)->majorFunction;
    NTSTATUS status = STATUS_SUCCESS;
    // Requests of any other major function complete with STATUS_SUCCESS.
    if (major == IRP_MJ_PNP) {
        status = childPnp(child, irp);
    } else if (major == IRP_MJ_POWER) {
        status = childPower(irp);
    }
    // An answer that could not be allocated leaves the request failed as
    // STATUS_UNSUCCESSFUL while the routine reports the shortage.
    if (status != STATUS_INSUFFICIENT_RESOURCES)
        irp->ioStatus.status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

}  // namespace vp::ubmass
