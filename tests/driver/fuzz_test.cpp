// Devices with random descriptors and random answers: every request still
// reaches its handler exactly once, nothing leaks, and (under the sanitizer
// build) nothing is read or written out of bounds.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sim/usb/fuzz_session.h"

namespace vp::test {
namespace {

TEST(DeviceFuzz, RandomDescriptorsAndStatusWrappersNeverBreakTheContract) {
    int started = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::uint8_t> bytes(64 + random() % 512);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        auto report = vp::sim::usb::runFuzzSession(bytes);
        EXPECT_TRUE(report.clean())
            << "seed " << seed << ": " << report.requestsNotCompletedOnce << " not completed once, "
            << report.leakedIrps << " IRPs, " << report.leakedDriverPool << " pool blocks, "
            << report.leakedDeviceObjects << " devices left";
        EXPECT_EQ(report.requests, 6);
        started += report.started;
    }
    // Enough of the devices start for the transports to be exercised too.
    EXPECT_GT(started, 100);
}

TEST(DeviceFuzz, WellBehavedDevicesStartAndServeEveryRequest) {
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        std::vector<std::uint8_t> bytes = {
            kind};  // the rest of the bytes run out: the device behaves
        auto report = vp::sim::usb::runFuzzSession(bytes);
        EXPECT_TRUE(report.started) << int(kind);
        EXPECT_TRUE(report.clean()) << int(kind);
    }
}

}  // namespace
}  // namespace vp::test
