// The outstanding-request count: requests in progress plus one for the
// device itself. Dropping to 1 sets the remove event (only the device's own
// count left); dropping to 0 sets the idle event (removal may free).
#include "driver_internal.h"

namespace vp::ubmass {

void acquireOutstanding(DeviceExtension* ext) {
    KIRQL old;
    KeAcquireSpinLock(&ext->countLock, &old);
    if (++ext->outstandingCount >= 2)
        KeClearEvent(&ext->removeEvent);
    KeClearEvent(&ext->idleEvent);
    KeReleaseSpinLock(&ext->countLock, old);
}

void releaseOutstanding(DeviceExtension* ext) {
    KIRQL old;
    KeAcquireSpinLock(&ext->countLock, &old);
    std::int32_t count = --ext->outstandingCount;
    if (count == 1)
        KeSetEvent(&ext->removeEvent, 0, false);
    if (count == 0)
        KeSetEvent(&ext->idleEvent, 0, false);
    KeReleaseSpinLock(&ext->countLock, old);
}

}  // namespace vp::ubmass
