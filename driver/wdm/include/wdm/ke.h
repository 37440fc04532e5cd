// The kernel's core services: interrupt request levels, events, spin locks,
// interlocked operations, deferred procedure calls, busy waits, bug checks.
#pragma once

#include <cstdint>

#include "wdm/types.h"

namespace vp::wdm {

// Bug-check codes raised by the layer when a driver breaks a kernel rule.
enum BugCheckCode : std::uint32_t {
    IRQL_NOT_GREATER_OR_EQUAL = 0x09,
    IRQL_NOT_LESS_OR_EQUAL = 0x0A,
    SPIN_LOCK_ALREADY_OWNED = 0x0F,
    SPIN_LOCK_NOT_OWNED = 0x10,
    NO_MORE_IRP_STACK_LOCATIONS = 0x35,
    MULTIPLE_IRP_COMPLETE_REQUESTS = 0x44,
    INVALID_WORK_QUEUE_ITEM = 0x96,
    ATTEMPTED_SWITCH_FROM_DPC = 0xB8,
    BAD_POOL_CALLER = 0xC2,
    DRIVER_IRQL_NOT_LESS_OR_EQUAL = 0xD1,
    // The simulated machine found a wait that nothing can ever satisfy.
    SIMULATION_DEADLOCK = 0x5EAD10C4,
    // An I/O request packet was used in a way the I/O manager forbids.
    INVALID_IRP_USE = 0x5EAD1209,
};

[[noreturn]] void KeBugCheckEx(std::uint32_t code, std::uintptr_t p1 = 0, std::uintptr_t p2 = 0,
                               std::uintptr_t p3 = 0, std::uintptr_t p4 = 0);

KIRQL KeGetCurrentIrql();
void KeRaiseIrql(KIRQL newIrql, KIRQL* oldIrql);
void KeLowerIrql(KIRQL newIrql);

// Events.
enum EventType : std::int32_t { NotificationEvent = 0, SynchronizationEvent = 1 };

struct Kevent {
    EventType type = NotificationEvent;
    bool signaled = false;
};

void KeInitializeEvent(Kevent* event, EventType type, bool state);
std::int32_t KeSetEvent(Kevent* event, std::int32_t increment, bool wait);
void KeClearEvent(Kevent* event);
std::int32_t KeReadStateEvent(const Kevent* event);

// Waits for the event. `timeout` in 100 ns units, negative = relative, as the
// kernel takes it; null waits without limit. A wait with a non-zero time-out
// above APC_LEVEL is a bug check.
NTSTATUS KeWaitForSingleObject(Kevent* event, std::int32_t waitReason, std::int32_t waitMode,
                               bool alertable, const std::int64_t* timeout);
constexpr std::int32_t Executive = 0;
constexpr std::int32_t KernelMode = 0;

// Spin locks raise to DISPATCH_LEVEL while held. One processor: taking a
// lock that is already held can never succeed and is a bug check.
using KspinLock = std::uintptr_t;
void KeInitializeSpinLock(KspinLock* lock);
void KeAcquireSpinLock(KspinLock* lock, KIRQL* oldIrql);
void KeReleaseSpinLock(KspinLock* lock, KIRQL oldIrql);

std::int32_t InterlockedExchange(volatile std::int32_t* target, std::int32_t value);
std::int32_t InterlockedCompareExchange(volatile std::int32_t* target, std::int32_t exchange,
                                        std::int32_t comparand);
std::int32_t InterlockedIncrement(volatile std::int32_t* target);
std::int32_t InterlockedDecrement(volatile std::int32_t* target);

// Lets other work of the machine run while the caller spins at PASSIVE_LEVEL
// (on a real system another processor or a preempting thread would).
void KeYieldProcessor();

// Deferred procedure calls: queued from any level, run at DISPATCH_LEVEL.
struct Kdpc;
using DeferredRoutine = void (*)(Kdpc* dpc, void* deferredContext, void* argument1,
                                 void* argument2);
struct Kdpc {
    DeferredRoutine routine = nullptr;
    void* deferredContext = nullptr;
    void* argument1 = nullptr;
    void* argument2 = nullptr;
    bool inserted = false;
};

void KeInitializeDpc(Kdpc* dpc, DeferredRoutine routine, void* deferredContext);
bool KeInsertQueueDpc(Kdpc* dpc, void* argument1, void* argument2);
bool KeRemoveQueueDpc(Kdpc* dpc);

// Busy-waits: the virtual clock moves on, nothing else runs.
void KeStallExecutionProcessor(std::uint32_t microseconds);

}  // namespace vp::wdm
