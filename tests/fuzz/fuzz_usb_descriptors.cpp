// libFuzzer entry: one hostile device life per input (see sim/usb/fuzz_session.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sim/usb/fuzz_session.h"

// libFuzzer hands each input to one simulated device session, and the report's counts decide
// whether the driver kept its completion and cleanup contract for that input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto report = vp::sim::usb::runFuzzSession({data, size});
    if (!report.clean()) {
        std::fprintf(
            stderr,
            "contract broken: %d of %d requests not completed exactly once, %d stray completions, "
            "%zu IRPs, %zu driver pool blocks, %zu device objects left\n",
            report.requestsNotCompletedOnce, report.requests, report.strayCompletions,
            report.leakedIrps, report.leakedDriverPool, report.leakedDeviceObjects);
        // Every count is printed before aborting, because the abort makes libFuzzer keep this
        // input as a crash and stderr is the only place the numbers survive.
        std::abort();
    }
    return 0;
}
