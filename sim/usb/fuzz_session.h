// One life of a hostile device, for the fuzz test and the libFuzzer target:
// plug a FuzzedDevice made from the bytes, let the port component send a
// handful of commands, pull the device out, and report what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vp::sim::usb {

struct FuzzSessionReport {
    int requests = 0;
    int requestsNotCompletedOnce = 0;  // completed never or more than once
    int strayCompletions = 0;
    bool started = false;
    std::size_t leakedIrps = 0;
    std::size_t leakedDriverPool = 0;
    std::size_t leakedDeviceObjects = 0;
    bool clean() const {
        return requestsNotCompletedOnce == 0 && strayCompletions == 0 && leakedIrps == 0 &&
               leakedDriverPool == 0 && leakedDeviceObjects == 0;
    }
};

FuzzSessionReport runFuzzSession(std::span<const std::uint8_t> bytes);

}  // namespace vp::sim::usb
