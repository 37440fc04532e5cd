// The device extension shared by the function device and the child disk
// device (the child uses only `DeviceKind`). Fields keep the driver's order;
// the extension is private to the driver, so it keeps natural alignment
// (events, spin lock and interlocked flags must be aligned).
#pragma once

#include <cstdint>

#include "data_stage.h"
#include "flash_map.h"
#include "ubmass98/varon_ub.h"
#include "wdm/wdm.h"

namespace vp::ubmass {

namespace wdm = vp::wdm;

enum DeviceKindValue : std::uint32_t { kFunctionDevice = 1, kChildDevice = 2 };

enum class Transport : std::uint32_t { None, BulkOnly, Ufi, VendorFlash };

// What the transfer machinery is carrying at the moment.
enum class Sequence : std::uint32_t { None, Port, Application };

// The phase word: port requests, then application requests.
constexpr std::uint32_t kPhaseIdle = 0;
constexpr std::uint32_t kPhaseCommand = 1;  // command wrapper, UFI command, flash announce
constexpr std::uint32_t kPhaseStatus = 2;
constexpr std::uint32_t kPhaseData = 3;
constexpr std::uint32_t kPhaseVendorInformation = 4;  // vendor request 0x10 alone
constexpr std::uint32_t kPhaseVendorBracket = 5;      // vendor request 0x20 alone
constexpr std::uint32_t kPhaseOpened = 6;             // after the opening vendor request 0x20
constexpr std::uint32_t kPhaseWrapper = 0x100;
constexpr std::uint32_t kPhaseAppData = 0x200;
constexpr std::uint32_t kPhaseAppStatus = 0x300;
constexpr std::uint32_t kPhaseClosing = 0x400;     // the closing vendor request 0x20 of a bracket
constexpr std::uint32_t kPhaseFlashModeSense = 7;  // vendor request 0x15 for MODE SENSE

constexpr std::uint32_t kNoPipe = 0xFFFFFFFF;
constexpr std::uint32_t kMaximumTransferSize = 0x10000;
constexpr std::uint32_t kWrapperLength = 31;
constexpr std::uint32_t kStatusWrapperLength = 13;
constexpr std::uint32_t kDeviceInformationLength = 31;
constexpr std::uint32_t kSenseLength = 18;
constexpr std::uint32_t kStagingBytes = 96 * 1024;
constexpr std::uint32_t kGatherSectors = 128;

// How a USB stage ended: the request's status, the USB status in the
// request block, and the bytes it moved.
struct StageOutcome {
    wdm::NTSTATUS status;
    wdm::UsbdStatus usbStatus;
    std::uint32_t transferred;
    bool ok() const { return wdm::NT_SUCCESS(status) && wdm::USBD_SUCCESS(usbStatus); }
    bool halted() const { return wdm::USBD_HALTED(usbStatus); }
};

// The vendor flash transport's state: geometry, extent table, staging
// buffers, sense data, and the READ(10)/WRITE(10) in progress.
struct FlashState {
    FlashGeometry geometry;
    std::uint32_t goodBlocks = 0;
    Extent* extents = nullptr;  // kMaximumExtents entries, pool
    std::uint32_t extentCount = 0;
    std::uint8_t* staging = nullptr;   // one 96 KB block of pool split into three
    std::uint8_t* staging0 = nullptr;  // 16 KB: head block
    std::uint8_t* staging1 = nullptr;  // 16 KB: tail block
    std::uint8_t* staging2 = nullptr;  // 64 KB: gathered write data
    std::uint8_t sense[kSenseLength] = {};

    // The command in progress.
    bool writing = false;
    std::uint32_t nextSector = 0;   // first sector of the next piece
    std::uint32_t sectorsLeft = 0;  // sectors of the command not yet in a piece
    const VaronUbScatterElement* scatter = nullptr;
    std::uint32_t elementIndex = 0;
    std::uint32_t elementSectorsUsed = 0;
    bool gather = false;  // scattered WRITE(10) of 16 sectors or more
    // The piece in progress.
    std::uint8_t* pieceBuffer = nullptr;
    PiecePlan plan;
    std::uint32_t step = 0;
    std::uint32_t remainingBytes = 0;
};

// An application command in progress.
struct ApplicationCommand {
    std::uint32_t code = 0;
    std::uint8_t* header = nullptr;  // the 31-byte header the caller sent
    std::uint8_t* data = nullptr;    // where the data stage moves to or from
    std::uint32_t dataLength = 0;
    bool toHost = false;
    bool bracketed = false;  // opened by vendor request 0x20 and closed by it
    std::uint32_t information = 0;
    wdm::NTSTATUS lastStatus = wdm::STATUS_SUCCESS;
};

struct DeviceExtension {
    wdm::DeviceObject* lowerDevice;
    wdm::DeviceObject* physicalDevice;
    wdm::DevicePowerState devicePowerState;
    wdm::UsbdConfigurationHandle configurationHandle;
    wdm::UsbConfigurationDescriptor* configurationDescriptor;
    wdm::UsbDeviceDescriptor* deviceDescriptor;
    wdm::UsbdInterfaceInformation* interfaceInformation;
    wdm::DeviceCapabilities capabilities;
    wdm::Irp* pendingSystemPowerRequest;
    wdm::Kevent idleEvent;
    wdm::Kevent removeEvent;
    wdm::KspinLock countLock;
    std::int32_t outstandingCount;
    std::uint8_t removed;
    std::uint8_t removePending;
    std::uint8_t stopPending;
    std::uint8_t started;
    std::uint8_t waitWakeArmed;
    std::uint32_t maximumTransferSize;
    std::uint32_t DeviceKind;
    std::uint32_t bulkInPipe;
    std::uint32_t bulkOutPipe;
    std::uint32_t interruptPipe;
    wdm::DeviceObject* childDevice;
    VaronUbCompletionHandler completionHandler;
    VaronUbRequest* currentRequest;
    wdm::Irp* currentTransferRequest;
    wdm::Irp* currentControlRequest;
    wdm::Urb* currentTransferBlock;
    std::uint32_t remainingLength;
    std::uint32_t scatterIndex;
    wdm::IoWorkItem* workItem;
    wdm::Kdpc* dataStageCall;
    wdm::UnicodeString interfaceName1;
    wdm::UnicodeString interfaceName2;
    volatile std::int32_t deviceLock;
    std::uint32_t phase;
    std::uint8_t commandWrapper[kWrapperLength];
    std::uint8_t statusWrapper[kStatusWrapperLength];
    std::uint8_t replyBytes[4];
    std::uint8_t deviceInformation[kDeviceInformationLength];
    std::int32_t openHandles;
    std::uint8_t timerTicks;
    FlashState flash;

    // The driver's own bookkeeping besides the fields above.
    Transport transport;
    Sequence sequence;
    std::uint8_t interface1Enabled;
    DataStage data;
    ApplicationCommand application;
    std::uint32_t recoveryPipe;  // pipe to reset on the work item, kNoPipe for none
    StageOutcome failedStage;    // the stage whose failure the work item finishes
    std::int32_t tableSlot;      // device-table slot, -1 without one
};

inline DeviceExtension* extensionOf(wdm::DeviceObject* device) {
    return static_cast<DeviceExtension*>(device->deviceExtension);
}

}  // namespace vp::ubmass
