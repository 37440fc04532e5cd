// Plug and Play, power and the device walk: the function device, its child
// disk device and its identifiers, the device table, removal while busy.
#include "driver_fixture.h"

namespace vp::test {
namespace {

class PnpTest : public DriverTest {
  protected:
    // The disk holds 64 sectors.
    MemoryDisk disk{64};
};

TEST_F(PnpTest, WalkFromANullCursorReturnsTheRecorderThenNull) {
    DeviceNode& node = plugRecorder(disk);
    void* cursor = nullptr;
    // A null cursor starts the walk. The call returns the recorder's PDO and leaves the cursor on
    // its function device, from which the next call goes on.
    EXPECT_EQ(VaronUniblok_GetNextPDO(&cursor), node.pdo);
    EXPECT_EQ(cursor, node.functionDevice);
    EXPECT_EQ(VaronUniblok_GetNextPDO(&cursor), nullptr);
    EXPECT_EQ(cursor, nullptr);
    // A cursor that names no device of the driver ends the walk.
    void* stranger = &disk;
    // A pointer that is no device of the driver ends the walk and clears the cursor. A null cursor
    // pointer also returns null.
    EXPECT_EQ(VaronUniblok_GetNextPDO(&stranger), nullptr);
    EXPECT_EQ(stranger, nullptr);
    EXPECT_EQ(VaronUniblok_GetNextPDO(nullptr), nullptr);
}

TEST_F(PnpTest, ChildDiskDeviceCarriesItsIdentifiersAndBusInformation) {
    DeviceNode& node = plugRecorder(disk);
    ASSERT_EQ(node.children.size(), 1u);
    const ChildNode& child = node.children[0];
    // The child name ends in the digit 0, which matches instance UBMASS0 and bus number 0.
    EXPECT_EQ(narrow(child.device->name), "\\Device\\UBMass980");
    EXPECT_EQ(child.device->deviceType, FILE_DEVICE_MASS_STORAGE);
    EXPECT_EQ(narrow(child.deviceId), "VaronUB\\DISK");
    ASSERT_EQ(child.hardwareIds.size(), 1u);
    EXPECT_EQ(narrow(child.hardwareIds[0]), "VaronUB\\DISK");
    EXPECT_EQ(narrow(child.instanceId), "UBMASS0");
    ASSERT_TRUE(child.hasBusInformation);
    EXPECT_EQ(child.busInformation.busTypeGuid, kChildBusType);
    EXPECT_EQ(child.busInformation.legacyBusType, PNPBus);
    EXPECT_EQ(child.busInformation.busNumber, 0u);
    EXPECT_EQ(child.startStatus, STATUS_SUCCESS);
    // Interface 1 is enabled for a Bulk-Only device, interface 2 waits for the port.
    EXPECT_EQ(kernel.enabledInterfaces(kInterfaceClass1).size(), 1u);
    EXPECT_TRUE(kernel.enabledInterfaces(kInterfaceClass2).empty());

    // Asking again lists the same child, not a new one.
    ASSERT_EQ(pnp.enumerateChildren(node), STATUS_SUCCESS);
    EXPECT_EQ(node.children.size(), 1u);
    EXPECT_EQ(kernel.deviceByName(u"\\Device\\UBMass981"), nullptr);
}

TEST_F(PnpTest, SecondRecorderGetsTheNextSlotAndChildDigit) {
    MemoryDisk other{64};
    plugRecorder(disk);
    // The second recorder takes slot 1: name digit 1, instance UBMASS1 and bus number 1. The port
    // sees both function devices.
    DeviceNode& second = plugRecorder(other);
    ASSERT_EQ(second.children.size(), 1u);
    EXPECT_EQ(narrow(second.children[0].device->name), "\\Device\\UBMass981");
    EXPECT_EQ(narrow(second.children[0].instanceId), "UBMASS1");
    EXPECT_EQ(second.children[0].busInformation.busNumber, 1u);
    EXPECT_EQ(port.enumerate().size(), 2u);
}

TEST_F(PnpTest, EleventhFunctionDeviceFindsNoSlotAndItsChildFallsBackToZero) {
    std::vector<std::unique_ptr<MemoryDisk>> disks;
    for (int i = 0; i < 10; ++i) {
        disks.push_back(std::make_unique<MemoryDisk>(16));
        // Ten function devices are added and started this way, taking the ten slots 0 to 9.
        DeviceNode& node = pnp.attachAndAdd(std::make_shared<BulkOnlyDisk>(*disks.back()));
        ASSERT_EQ(pnp.start(node), STATUS_SUCCESS);
    }
    disks.push_back(std::make_unique<MemoryDisk>(16));
    DeviceNode& eleventh = plugged(pnp.plug(std::make_shared<BulkOnlyDisk>(*disks.back())));
    ASSERT_EQ(eleventh.startStatus, STATUS_SUCCESS);
    ASSERT_EQ(eleventh.children.size(), 1u);
    // No slot was left for the eleventh device. Its child falls back to instance UBMASS0 and bus
    // number 0, yet the device starts and serves reads.
    EXPECT_EQ(narrow(eleventh.children[0].instanceId), "UBMASS0");
    EXPECT_EQ(eleventh.children[0].busInformation.busNumber, 0u);
    EXPECT_EQ(port.enumerate().size(), 11u);
    // It works like any other.
    std::vector<std::uint8_t> data(512);
    EXPECT_EQ(
        port.run(eleventh.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);

    // A slot freed by a removal is taken by the next device.
    ASSERT_EQ(pnp.remove(*pnp.nodes()[3]), STATUS_SUCCESS);
    disks.push_back(std::make_unique<MemoryDisk>(16));
    DeviceNode& replacement = pnp.plug(std::make_shared<BulkOnlyDisk>(*disks.back()));
    ASSERT_EQ(replacement.children.size(), 1u);
    EXPECT_EQ(narrow(replacement.children[0].instanceId), "UBMASS3");
}

TEST_F(PnpTest, NoMoreThanNineChildrenPerLoad) {
    std::vector<std::unique_ptr<MemoryDisk>> disks;
    for (int i = 0; i < 9; ++i) {
        disks.push_back(std::make_unique<MemoryDisk>(16));
        DeviceNode& node = pnp.plug(std::make_shared<BulkOnlyDisk>(*disks.back()));
        ASSERT_EQ(node.children.size(), 1u);
        // Unplugging removes each device, yet the nine children made so far still count against
        // the load.
        pnp.unplug(node);
    }
    disks.push_back(std::make_unique<MemoryDisk>(16));
    DeviceNode& tenth = pnp.plug(std::make_shared<BulkOnlyDisk>(*disks.back()));
    EXPECT_EQ(tenth.startStatus, STATUS_SUCCESS);
    // The tenth device starts, but no child is made for it: at most nine children are created per
    // driver load.
    EXPECT_TRUE(tenth.children.empty());
}

TEST_F(PnpTest, ChildRemovedAloneIsMadeAgainAtTheNextQuery) {
    DeviceNode& node = plugRecorder(disk);
    ASSERT_EQ(pnp.removeChild(node, 0), STATUS_SUCCESS);
    ASSERT_EQ(pnp.enumerateChildren(node), STATUS_SUCCESS);
    ASSERT_EQ(node.children.size(), 1u);
    // The new child takes the next digit, 1. The removed child's digit 0 is not reused.
    EXPECT_EQ(narrow(node.children[0].device->name), "\\Device\\UBMass981");
}

TEST_F(PnpTest, QueryRemoveWaitsForTheTransferInFlight) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> data(512);
    PortRequest& request =
        port.make(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(request);
    // The request is still in flight when removal is asked for. The removal returns only after the
    // request has completed with success, and the port then lists no device.
    EXPECT_EQ(request.completions, 0);
    ASSERT_EQ(pnp.remove(node), STATUS_SUCCESS);
    EXPECT_EQ(request.completions, 1);
    EXPECT_EQ(request.status(), 0u);
    EXPECT_TRUE(port.enumerate().empty());
}

TEST_F(PnpTest, SurpriseRemovalEndsTheTransferInFlight) {
    DeviceNode& node = plugRecorder(disk);
    bulkOnly(node).faults().silentBulk = true;
    std::vector<std::uint8_t> data(512);
    PortRequest& request =
        port.make(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(request);
    // Five simulated seconds in, far short of the 40-second timeout, the device is unplugged. The
    // transfer ends at once with status 2.
    kernel.advance(5 * kSecond);
    pnp.unplug(node);
    EXPECT_EQ(request.completions, 1);
    EXPECT_EQ(request.status(), 2u);
}

TEST_F(PnpTest, StopUnconfiguresAndRestartConfiguresAgain) {
    DeviceNode& node = plugRecorder(disk);
    ASSERT_EQ(pnp.stop(node), STATUS_SUCCESS);
    // Stop sets the device to configuration 0 and disables interface 1. Port requests are refused
    // with status 3 until the next start sets configuration 1 again.
    EXPECT_EQ(bulkOnly(node).configuration(), 0);
    EXPECT_TRUE(kernel.enabledInterfaces(kInterfaceClass1).empty());
    std::vector<std::uint8_t> data(512);
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        3u);

    ASSERT_EQ(pnp.start(node), STATUS_SUCCESS);
    EXPECT_EQ(bulkOnly(node).configuration(), 1);
    EXPECT_EQ(kernel.enabledInterfaces(kInterfaceClass1).size(), 1u);
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);
}

TEST_F(PnpTest, SleepAndWakeMoveTheDeviceBetweenD3AndD0) {
    DeviceNode& node = plugRecorder(disk);
    // System sleep S3 puts the device in D3, and returning to working puts it back in D0.
    ASSERT_EQ(pnp.setSystemPower(node, PowerSystemSleeping3), STATUS_SUCCESS);
    EXPECT_EQ(controller.powerStateOf(node.pdo), PowerDeviceD3);
    ASSERT_EQ(pnp.setSystemPower(node, PowerSystemWorking), STATUS_SUCCESS);
    EXPECT_EQ(controller.powerStateOf(node.pdo), PowerDeviceD0);
    // Wait-wake at D0 is refused.
    EXPECT_EQ(pnp.sendPower(node.pdo, IRP_MN_WAIT_WAKE, SystemPowerStateType,
                            PowerState::ofSystem(PowerSystemSleeping3)),
              STATUS_INVALID_DEVICE_STATE);
    // The child answers power itself.
    DeviceObject* child = node.children.at(0).device;
    // The child completes power requests itself. It accepts D3, rejects wait-wake as not
    // supported, and rejects an unknown state type 7 as an invalid parameter.
    EXPECT_EQ(pnp.sendPower(child, IRP_MN_SET_POWER, DevicePowerStateType,
                            PowerState::ofDevice(PowerDeviceD3)),
              STATUS_SUCCESS);
    EXPECT_EQ(pnp.sendPower(child, IRP_MN_WAIT_WAKE, SystemPowerStateType,
                            PowerState::ofSystem(PowerSystemSleeping1)),
              STATUS_NOT_SUPPORTED);
    EXPECT_EQ(pnp.sendPower(child, IRP_MN_SET_POWER, static_cast<PowerStateType>(7), PowerState{}),
              STATUS_INVALID_PARAMETER);
}

TEST_F(PnpTest, WaitWakeIsArmedBelowD0AndEndsWhenTheDeviceWakes) {
    DeviceNode& node = plugRecorder(disk);
    ASSERT_EQ(pnp.sendPower(node.pdo, IRP_MN_SET_POWER, DevicePowerStateType,
                            PowerState::ofDevice(PowerDeviceD2)),
              STATUS_SUCCESS);
    EXPECT_EQ(controller.powerStateOf(node.pdo), PowerDeviceD2);
    // The bus reports a wake one second later; until then the request waits in the driver.
    kernel.schedule(kSecond, [&] { controller.signalWake(node.pdo); });
    EXPECT_EQ(pnp.sendPower(node.pdo, IRP_MN_WAIT_WAKE, SystemPowerStateType,
                            PowerState::ofSystem(PowerSystemSleeping3)),
              STATUS_SUCCESS);
    EXPECT_GE(kernel.now(), kSecond);
    // Returning to D0 is accepted once the wake has ended the wait-wake request.
    ASSERT_EQ(pnp.sendPower(node.pdo, IRP_MN_SET_POWER, DevicePowerStateType,
                            PowerState::ofDevice(PowerDeviceD0)),
              STATUS_SUCCESS);
    EXPECT_EQ(controller.powerStateOf(node.pdo), PowerDeviceD0);
}

TEST_F(PnpTest, RequestsToAStartFailureAreRefused) {
    auto model = std::make_shared<BulkOnlyDisk>(disk);
    // Two trailing spaces instead of three fail the identity check at start. Port requests to the
    // failed device are then refused with status 3.
    model->faults().productString = u"Voice Parlex!  ";  // one space short
    DeviceNode& node = plugged(pnp.plug(model));
    EXPECT_EQ(node.startStatus, STATUS_INSUFFICIENT_RESOURCES);
    std::vector<std::uint8_t> data(512);
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        3u);
}

TEST_F(PnpTest, StartChecksIdentityAndReadsLongConfigurationsTwice) {
    struct Case {
        const char* what;
        std::u16string product;
        std::uint32_t extraConfiguration;
        NTSTATUS expected;
        std::size_t configurationReads;
    } cases[] = {
        {"the recorder", u"Voice Parlex!   ", 0, STATUS_SUCCESS, 1},
        {"one space short", u"Voice Parlex!  ", 0, STATUS_INSUFFICIENT_RESOURCES, 1},
        {"one space more", u"Voice Parlex!    ", 0, STATUS_SUCCESS, 1},
        {"other product", u"Voice Parlex?   ", 0, STATUS_INSUFFICIENT_RESOURCES, 1},
        {"long configuration descriptor", u"Voice Parlex!   ", 600, STATUS_SUCCESS, 2},
    };
    for (const auto& c : cases) {
        controller.clearLog();
        auto model = std::make_shared<BulkOnlyDisk>(disk);
        model->faults().productString = c.product;
        model->faults().extraConfigurationBytes = c.extraConfiguration;
        DeviceNode& node = pnp.plug(model);
        EXPECT_EQ(node.startStatus, c.expected) << c.what;
        std::vector<std::uint32_t> asked;
        for (const auto& r : controller.log()) {
            // Descriptor type 2 is the USB configuration descriptor. Start first asks for 521
            // bytes of it.
            if (r.function == URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE && r.descriptorType == 2)
                asked.push_back(r.asked);
        }
        ASSERT_EQ(asked.size(), c.configurationReads) << c.what;
        EXPECT_EQ(asked[0], 521u) << c.what;
        if (c.configurationReads == 2) {
            // With 600 extra bytes the descriptor no longer fits in 521. A second read asks for
            // its full size.
            EXPECT_EQ(asked[1], model->configurationDescriptor().size()) << c.what;
        }
        // Each case unplugs its device, so the next case begins with a fresh log and no device
        // present.
        pnp.unplug(node);
    }
}

TEST_F(PnpTest, DevicesWithoutAUsableInterfaceFailToStart) {
    struct NoStorage : BulkOnlyDisk {
        explicit NoStorage(ScsiTarget& unit) : BulkOnlyDisk(unit) {
            // This interface has class 3 and only endpoint 0x81 of transfer type 3, interrupt. It
            // offers no mass-storage interface.
            setInterfaces({InterfaceSpec{3, 0, 0, {{0x81, 3, 8, 10}}}});
        }
    };
    struct OnlyOneBulkPipe : BulkOnlyDisk {
        explicit OnlyOneBulkPipe(ScsiTarget& unit) : BulkOnlyDisk(unit) {
            // Class 8, subclass 6 and protocol 0x50 match Bulk-Only SCSI, but the interface has
            // only the bulk-in endpoint 0x81. With no bulk-out pipe, start fails.
            setInterfaces({InterfaceSpec{8, 6, 0x50, {{0x81, 2, 64, 0}}}});
        }
    };
    EXPECT_EQ(pnp.plug(std::make_shared<NoStorage>(disk)).startStatus,
              STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(pnp.plug(std::make_shared<OnlyOneBulkPipe>(disk)).startStatus,
              STATUS_INSUFFICIENT_RESOURCES);
}

TEST_F(PnpTest, DeviceSilentDuringStartFailsInsteadOfHanging) {
    auto model = std::make_shared<BulkOnlyDisk>(disk);
    model->faults().silentControl = true;
    DeviceNode& node = pnp.plug(model);
    // With control transfers unanswered, start ends with STATUS_CANCELLED in under 10 simulated
    // seconds instead of waiting forever.
    EXPECT_EQ(node.startStatus, STATUS_CANCELLED);
    EXPECT_LT(kernel.now(), 10 * kSecond);
}

}  // namespace
}  // namespace vp::test
