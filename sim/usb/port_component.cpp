/*
 * Plays a disk port driver against the driver's exported request interface. enumerate walks the
 * driver's devices, attach registers the single completion handler, and make, start and wait carry
 * a command block through submission and completion. Each PortRequest owns the record and command
 * bytes the driver sees and lives behind unique_ptr in requests_, so those addresses hold. The
 * handler finds the PortRequest for a completed record through a table shared by every instance,
 * and records missing from it are counted as stray.
 */
#include "port_component.h"

#include <cstring>
#include <map>

namespace vp::sim::usb {

namespace {

// Function-local static shared by all PortComponent instances. The handler is a plain function
// pointer with only the record to go on, so it finds the owning request by record address.
std::map<VaronUbRequest*, PortRequest*>& submitted() {
    static std::map<VaronUbRequest*, PortRequest*> table;
    return table;
}

// Counts stray handler calls across all instances for the whole process, and nothing resets it.
int gStray = 0;

void handler(VaronUbRequest* record) {
    auto it = submitted().find(record);
    if (it == submitted().end()) {
        ++gStray;
        return;
    }
    PortRequest& request = *it->second;
    // The count is raised and the virtual time stamped before then runs, so then sees its own
    // completion counted. A second call for the same record counts again.
    ++request.completions;
    request.completedAt = vp::wdm::Kernel::current().now();
    if (request.then)
        request.then(request);
}

std::array<std::uint8_t, 16> readWrite(std::uint8_t opcode, std::uint32_t lba,
                                       std::uint16_t blocks) {
    // Zero-filled 16-byte block: LBA big-endian in bytes 2 to 5, block count big-endian in bytes 7
    // and 8. For lba 0x00012345 and 8 blocks, bytes 2 to 5 are 00 01 23 45 and bytes 7 and 8 are
    // 00 08.
    std::array<std::uint8_t, 16> cdb{};
    cdb[0] = opcode;
    for (int i = 0; i < 4; ++i)
        cdb[2 + i] = static_cast<std::uint8_t>(lba >> (24 - 8 * i));
    cdb[7] = static_cast<std::uint8_t>(blocks >> 8);
    cdb[8] = static_cast<std::uint8_t>(blocks);
    return cdb;
}

}  // namespace

PortComponent::PortComponent(vp::wdm::Kernel& kernel) : kernel_(kernel) {}

PortComponent::~PortComponent() {
    // Drops this instance's records from the shared table, so a completion arriving after
    // destruction counts as stray instead of reaching a freed request.
    for (auto& request : requests_)
        submitted().erase(&request->record);
}

int PortComponent::strayCompletions() {
    return gStray;
}

std::vector<PortComponent::Device> PortComponent::enumerate() {
    std::vector<Device> devices;
    void* cursor = nullptr;
    // Each Device pairs the cursor as the call left it with the PDO that call returned.
    while (void* pdo = VaronUniblok_GetNextPDO(&cursor))
        devices.push_back(Device{cursor, pdo});
    return devices;
}

void PortComponent::attach(void* device) {
    VaronUB_RegisterCompletionHandler(device, handler);
}

PortRequest& PortComponent::make(void* device, std::span<const std::uint8_t> command, void* data,
                                 std::uint32_t dataLength, std::uint32_t flags,
                                 std::uint32_t unitSize) {
    auto request = std::make_unique<PortRequest>();
    // Commands longer than 16 bytes are cut to 16, and the record points at the request's own
    // copy.
    std::memcpy(request->command.data(), command.data(), std::min<std::size_t>(command.size(), 16));
    request->record.device = device;
    request->record.commandBlock = request->command.data();
    request->record.commandLength =
        static_cast<std::uint8_t>(std::min<std::size_t>(command.size(), 16));
    request->record.data = data;
    request->record.dataLength = dataLength;
    request->record.unitSize = unitSize;
    request->record.flags = flags;
    request->record.status = 0xDEADBEEF;
    // Registered before start, so a completion delivered during VaronUB_StartRequest already finds
    // its request.
    submitted()[&request->record] = request.get();
    requests_.push_back(std::move(request));
    return *requests_.back();
}

void PortComponent::start(PortRequest& request) {
    VaronUB_StartRequest(&request.record);
}

bool PortComponent::wait(PortRequest& request, std::uint64_t limit) {
    return kernel_.runUntil([&] { return request.completions > 0; }, limit);
}

std::uint32_t PortComponent::run(void* device, std::span<const std::uint8_t> command, void* data,
                                 std::uint32_t dataLength, std::uint32_t flags,
                                 std::uint32_t unitSize) {
    PortRequest& request = make(device, command, data, dataLength, flags, unitSize);
    start(request);
    // On timeout the request stays registered and owned by requests_, so a late completion still
    // reaches it.
    if (!wait(request))
        return kNoCompletion;
    return request.record.status;
}

std::array<std::uint8_t, 16> scsiRead10(std::uint32_t lba, std::uint16_t blocks) {
    return readWrite(0x28, lba, blocks);
}

std::array<std::uint8_t, 16> scsiWrite10(std::uint32_t lba, std::uint16_t blocks) {
    return readWrite(0x2A, lba, blocks);
}

std::array<std::uint8_t, 16> scsiInquiry(std::uint8_t allocation) {
    return {0x12, 0, 0, 0, allocation, 0};
}

std::array<std::uint8_t, 16> scsiRequestSense(std::uint8_t allocation) {
    return {0x03, 0, 0, 0, allocation, 0};
}

std::array<std::uint8_t, 16> scsiReadCapacity() {
    return {0x25};
}

std::array<std::uint8_t, 16> scsiModeSense10(std::uint8_t allocation) {
    return {0x5A, 0, 0x3F, 0, 0, 0, 0, 0, allocation, 0};
}

// All zeros: opcode 0 with every field clear.
std::array<std::uint8_t, 16> scsiTestUnitReady() {
    return {};
}

}  // namespace vp::sim::usb
