// How fast the driver and the simulated bus carry port requests (host time,
// not virtual time): Bulk-Only reads, vendor flash writes with unaligned
// heads and tails, a device's whole life, and the extent-table lookup.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

#include "flash_map.h"
#include "sim/usb/bulk_only_disk.h"
#include "sim/usb/memory_disk.h"
#include "sim/usb/nand_flash_device.h"
#include "sim/usb/pnp_manager.h"
#include "sim/usb/port_component.h"
#include "ubmass98/ubmass98.h"

namespace {

using namespace vp::sim::usb;

// Wires a kernel, host controller, PnP manager and port component together and loads the driver
// with bus logging off. The destructor unplugs any node still present.
struct Bench {
    vp::wdm::Kernel kernel;
    HostController controller{kernel};
    PnpManager pnp{kernel, controller};
    PortComponent port{kernel};
    Bench() {
        controller.setLogging(false);
        pnp.loadDriver(DriverEntry);
    }
    ~Bench() {
        for (auto& node : pnp.nodes()) {
            if (node->present)
                pnp.unplug(*node);
        }
    }
    // Runs `request` again and again, one completion each time.
    bool again(PortRequest& request) {
        // Clearing the completion count lets the same request be started and waited on again on
        // every pass.
        request.completions = 0;
        port.start(request);
        return port.wait(request);
    }
};

void BM_BulkOnlyRead(benchmark::State& state) {
    // The argument is the transfer length in 512-byte blocks, here 1 or 128, read from sector 0 of
    // a 1024-block memory disk.
    const auto blocks = static_cast<std::uint16_t>(state.range(0));
    Bench bench;
    MemoryDisk disk(1024);
    DeviceNode& node = bench.pnp.plug(std::make_shared<BulkOnlyDisk>(disk));
    bench.port.attach(node.functionDevice);
    std::vector<std::uint8_t> data(blocks * 512u);
    PortRequest& request =
        bench.port.make(node.functionDevice, scsiRead10(0, blocks), data.data(),
                        static_cast<std::uint32_t>(data.size()), VARONUB_FLAG_DATA_IN);
    for (auto _ : state) {
        if (!bench.again(request) || request.status() != 0)
            state.SkipWithError("read failed");
    }
    // Bytes per second are reported from the payload size alone, once per completed pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_BulkOnlyRead)->Arg(1)->Arg(128);

void BM_FlashUnalignedWrite(benchmark::State& state) {
    Bench bench;
    auto flash = std::make_shared<NandFlashDevice>(NandGeometry{1024, 32},
                                                   std::set<std::uint32_t>{5, 6, 90});
    DeviceNode& node = bench.pnp.plug(flash);
    bench.port.attach(node.functionDevice);
    std::vector<std::uint8_t> data(100 * 512, 0x5A);
    // 100 sectors from sector 45: a head, two whole blocks and a tail.
    PortRequest& request =
        bench.port.make(node.functionDevice, scsiWrite10(45, 100), data.data(),
                        static_cast<std::uint32_t>(data.size()), VARONUB_FLAG_DATA_OUT);
    for (auto _ : state) {
        if (!bench.again(request) || request.status() != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_FlashUnalignedWrite);

void BM_PlugStartUnplug(benchmark::State& state) {
    MemoryDisk disk(64);
    for (auto _ : state) {
        // A fresh Bench on each pass means kernel setup and driver loading are timed along with
        // plug, start and unplug. Only the disk is shared between passes.
        Bench bench;
        DeviceNode& node = bench.pnp.plug(std::make_shared<BulkOnlyDisk>(disk));
        if (node.startStatus != vp::wdm::STATUS_SUCCESS)
            state.SkipWithError("start failed");
        bench.pnp.unplug(node);
    }
}
BENCHMARK(BM_PlugStartUnplug);

void BM_ExtentMapWorstCase(benchmark::State& state) {
    using namespace vp::ubmass;
    std::vector<Extent> storage(kMaximumExtents);
    ExtentTable table(storage.data(), kMaximumExtents);
    table.reset(65536);
    // Cutting every second block from 1 upward adds extents until the table is one short of its
    // capacity.
    for (std::uint32_t b = 1; table.extentCount() < kMaximumExtents - 1; b += 2)
        table.cut(b);
    // The last good block is mapped on every pass.
    std::uint32_t last = table.goodBlocks() - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.map(last));
}
BENCHMARK(BM_ExtentMapWorstCase);

}  // namespace

// Supplies main(), which runs every registered benchmark.
BENCHMARK_MAIN();
