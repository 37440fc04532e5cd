/*
 * Runs one plug-to-unplug session of a FuzzedDevice against the driver under the simulated kernel,
 * then counts what went wrong. It counts requests not completed exactly once and stray completions
 * reported by the port component. It also counts IRPs, pool blocks tagged "Wdm " and device
 * objects still alive afterwards. Controller, PnP manager and port live in an inner block, so
 * their teardown has run before the leak counts are read.
 */
#include "fuzz_session.h"

#include <memory>
#include <vector>

#include "fuzzed_device.h"
#include "pnp_manager.h"
#include "port_component.h"
#include "ubmass98/ubmass98.h"

namespace vp::sim::usb {

FuzzSessionReport runFuzzSession(std::span<const std::uint8_t> bytes) {
    FuzzSessionReport report;
    // The stray counter is shared by all sessions, so only its growth during this one is reported.
    int strayBefore = PortComponent::strayCompletions();
    vp::wdm::Kernel kernel;
    {
        HostController controller(kernel);
        controller.setLogging(false);
        PnpManager pnp(kernel, controller);
        pnp.loadDriver(DriverEntry);
        DeviceNode& node = pnp.plug(std::make_shared<FuzzedDevice>(bytes));
        report.started = vp::wdm::NT_SUCCESS(node.startStatus);

        PortComponent port(kernel);
        // Every function device the port component finds is attached before any request is built.
        for (const auto& device : port.enumerate())
            port.attach(device.functionDevice);
        void* device = node.functionDevice;

        std::vector<std::uint8_t> data(8192, 0);
        std::vector<std::uint8_t> pieces(2048, 0);
        VaronUbScatterElement scatter[2] = {{2, pieces.data()}, {2, pieces.data() + 1024}};
        auto inquiry = scsiInquiry(36);
        auto read = scsiRead10(0, 2);
        auto write = scsiWrite10(1, 1);
        auto sense = scsiRequestSense(18);
        auto capacity = scsiReadCapacity();
        auto scattered = scsiRead10(2, 4);
        // The six requests cover inquiry, reads, a write, sense, capacity and a scattered read,
        // all aimed at the same function device and sharing the data buffers.
        PortRequest* requests[] = {
            &port.make(device, inquiry, data.data(), 96, VARONUB_FLAG_DATA_IN),
            &port.make(device, read, data.data(), 1024, VARONUB_FLAG_DATA_IN),
            &port.make(device, write, data.data(), 512, VARONUB_FLAG_DATA_OUT),
            &port.make(device, sense, data.data(), 18, VARONUB_FLAG_DATA_IN),
            &port.make(device, capacity, data.data(), 8, VARONUB_FLAG_DATA_IN),
            &port.make(device, scattered, scatter, 2048,
                       VARONUB_FLAG_DATA_IN | VARONUB_FLAG_SCATTER, 512),
        };
        for (PortRequest* request : requests) {
            // Each request is started and waited for in turn, so a device that hangs costs only
            // that request's wait.
            port.start(*request);
            port.wait(*request, 300'000'000);
        }
        // Unplugging and then running the kernel until idle lets removal finish or fail whatever
        // is still pending before the completion counts are checked.
        pnp.unplug(node);
        kernel.runUntilIdle();
        for (PortRequest* request : requests) {
            ++report.requests;
            if (request->completions != 1)
                ++report.requestsNotCompletedOnce;
        }
    }
    report.strayCompletions = PortComponent::strayCompletions() - strayBefore;
    report.leakedIrps = kernel.liveIrps();
    report.leakedDriverPool = kernel.poolBlocksWithTag(vp::wdm::poolTag("Wdm "));
    report.leakedDeviceObjects = kernel.liveDeviceObjects();
    return report;
}

}  // namespace vp::sim::usb
