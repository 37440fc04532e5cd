// A machine with the simulated USB bus, the driver loaded, and a port
// component: every driver test starts here. Tear-down pulls out whatever is
// still plugged in and checks that nothing was leaked.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/usb/bulk_only_disk.h"
#include "sim/usb/host_controller.h"
#include "sim/usb/memory_disk.h"
#include "sim/usb/nand_flash_device.h"
#include "sim/usb/pnp_manager.h"
#include "sim/usb/port_component.h"
#include "sim/usb/ufi_floppy.h"
#include "ubmass98/ubmass98.h"
#include "wdm/kernel.h"

namespace vp::test {

using namespace vp::sim::usb;
using namespace vp::wdm;
using vp::sim::ScsiTarget;
using namespace vp::ubmass;

constexpr std::uint64_t kSecond = 1'000'000;

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(pnp.loadDriver(DriverEntry), STATUS_SUCCESS); }

    void TearDown() override {
        for (auto& node : pnp.nodes()) {
            if (node->present)
                pnp.unplug(*node);
        }
        kernel.runUntilIdle();
        for (auto* d : kernel.devices())
            ADD_FAILURE() << "device left: " << narrow(d->name);
        for (auto& b : kernel.poolInUse())
            if (b.tag == poolTag("Wdm "))
                ADD_FAILURE() << "pool left: " << b.bytes;
        EXPECT_EQ(kernel.liveIrps(), 0u);
        EXPECT_EQ(kernel.poolBlocksWithTag(poolTag("Wdm ")), 0u);
        EXPECT_EQ(kernel.liveDeviceObjects(), 0u);
        for (const auto& request : port.requests())
            EXPECT_LE(request->completions, 1);
    }

    // A recorder on Bulk-Only with `unit` as its logical unit, started, with the port attached.
    DeviceNode& plugRecorder(ScsiTarget& unit) {
        auto model = std::make_shared<BulkOnlyDisk>(unit);
        return plugged(pnp.plug(model));
    }

    DeviceNode& plugged(DeviceNode& node) {
        if (node.functionDevice != nullptr)
            port.attach(node.functionDevice);
        return node;
    }

    BulkOnlyDisk& bulkOnly(DeviceNode& node) { return static_cast<BulkOnlyDisk&>(*node.model); }

    std::vector<TransferRecord> transfersOn(std::uint8_t endpoint) const {
        std::vector<TransferRecord> out;
        for (const auto& r : controller.log()) {
            if (r.function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER && r.endpoint == endpoint)
                out.push_back(r);
        }
        return out;
    }

    Kernel kernel;
    HostController controller{kernel};
    PnpManager pnp{kernel, controller};
    PortComponent port{kernel};
};

}  // namespace vp::test
