// The simulated machine: clock, scheduler, bug checks and the queues.
#include "wdm/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel_internal.h"

namespace vp::wdm {

namespace {

// The one running Kernel, set by the constructor and cleared by the destructor. Every kernel call
// reaches its state through Kernel::current.
Kernel* gCurrent = nullptr;
// Virtual time is counted in microseconds.
constexpr std::uint64_t kSecond = 1'000'000;

}  // namespace

// Aborts through Kernel::current when no machine exists.
Kernel::Internal& machine() {
    return Kernel::current().internal();
}

// Keyed by (time, id), so events at equal times run in the order they were scheduled. eventTimes
// maps the id back to its key for cancelScheduled. Background events do not keep runUntilIdle
// going.
Kernel::EventId Kernel::Internal::addEvent(std::uint64_t at, Event run, bool background) {
    EventId id = nextEventId++;
    events.emplace(std::make_pair(at, id), TimedEvent{std::move(run), background});
    eventTimes.emplace(id, at);
    return id;
}

Kernel::Kernel() : internal_(std::make_unique<Internal>()) {
    if (gCurrent != nullptr) {
        std::fprintf(stderr, "kernel: a second machine was started while one exists\n");
        std::abort();
    }
    gCurrent = this;
}

// Blocks still outstanding are released here, so read poolInUse before the machine is destroyed.
Kernel::~Kernel() {
    for (auto& [block, info] : internal_->pool)
        std::free(const_cast<void*>(block));
    gCurrent = nullptr;
}

Kernel& Kernel::current() {
    if (gCurrent == nullptr) {
        std::fprintf(stderr, "kernel: a kernel call was made with no machine running\n");
        std::abort();
    }
    return *gCurrent;
}

bool Kernel::exists() {
    return gCurrent != nullptr;
}

Kernel::EventId Kernel::schedule(std::uint64_t delay, Event event) {
    return internal_->addEvent(now_ + delay, std::move(event), false);
}

// Returns false for an event already run or cancelled, since runFirstEvent also drops the id from
// eventTimes.
bool Kernel::cancelScheduled(EventId id) {
    auto time = internal_->eventTimes.find(id);
    if (time == internal_->eventTimes.end())
        return false;
    internal_->events.erase(std::make_pair(time->second, id));
    internal_->eventTimes.erase(time);
    return true;
}

namespace {

// Takes the first timed event off the queue and runs it at DISPATCH_LEVEL.
void runFirstEvent(Kernel::Internal& m) {
    // The event is moved out and erased before it runs, so it may schedule or cancel others
    // without breaking this iterator.
    auto first = m.events.begin();
    Kernel::Event run = std::move(first->second.run);
    m.eventTimes.erase(first->first.second);
    m.events.erase(first);
    runAtIrql(DISPATCH_LEVEL, run);
}

void requirePassive(const char* what) {
    if (KeGetCurrentIrql() != PASSIVE_LEVEL) {
        std::fprintf(stderr, "kernel: %s above PASSIVE_LEVEL\n", what);
        KeBugCheckEx(ATTEMPTED_SWITCH_FROM_DPC, KeGetCurrentIrql());
    }
}

}  // namespace

// Runs at most one item without moving the clock: a queued DPC first, then a due timed event, then
// a work item. Flags are cleared before each routine so it can queue itself again. The device is
// copied out so the reference can still be dropped after the routine returns.
bool Kernel::runDueWork() {
    Internal& m = *internal_;
    if (!m.dpcQueue.empty()) {
        Kdpc* dpc = m.dpcQueue.front();
        m.dpcQueue.pop_front();
        dpc->inserted = false;
        ++dpcsRun_;
        runAtIrql(DISPATCH_LEVEL,
                  [&] { dpc->routine(dpc, dpc->deferredContext, dpc->argument1, dpc->argument2); });
        return true;
    }
    if (!m.events.empty() && m.events.begin()->first.first <= now_) {
        runFirstEvent(m);
        return true;
    }
    if (!m.workQueue.empty()) {
        IoWorkItem* item = m.workQueue.front();
        m.workQueue.pop_front();
        item->queued = false;
        ++workItemsRun_;
        DeviceObject* device = item->device;
        runAtIrql(PASSIVE_LEVEL, [&] { item->routine(device, item->context); });
        ObDereferenceObject(device);
        return true;
    }
    return false;
}

// Blocking waits step the machine through here, and that is only allowed at PASSIVE_LEVEL.
bool stepWithin(std::uint64_t deadline) {
    Kernel& kernel = Kernel::current();
    requirePassive("the machine was asked to run other work");
    return kernel.runOneBefore(deadline);
}

// With nothing due, jumps the clock to the earliest event if it is at or before `deadline`. At now
// 100 with the next event at 500 and deadline 400, it returns false and leaves the clock alone.
bool Kernel::runOneBefore(std::uint64_t deadline) {
    if (runDueWork())
        return true;
    Internal& m = *internal_;
    if (m.events.empty())
        return false;
    std::uint64_t next = m.events.begin()->first.first;
    if (next > deadline)
        return false;
    now_ = next;
    runFirstEvent(m);
    return true;
}

bool Kernel::runOne() {
    requirePassive("the machine was asked to run");
    return runOneBefore(UINT64_MAX);
}

// Stops once no due work remains and only background events, such as the I/O timer tick that
// reschedules itself, are left. Otherwise it jumps to the first event, background or not.
void Kernel::runUntilIdle() {
    requirePassive("the machine was asked to run");
    Internal& m = *internal_;
    for (;;) {
        if (runDueWork())
            continue;
        bool busy = false;
        for (const auto& [key, event] : m.events) {
            if (!event.background) {
                busy = true;
                break;
            }
        }
        if (!busy)
            return;
        now_ = m.events.begin()->first.first;
        runFirstEvent(m);
    }
}

// Once the deadline passes with nothing left to run, the clock is set to it and done() decides the
// result. From now 0 with limit 1000 and an empty queue, the clock ends at 1000.
bool Kernel::runUntil(const std::function<bool()>& done, std::uint64_t limit) {
    std::uint64_t deadline = now_ + limit;
    while (!done()) {
        if (!stepWithin(deadline)) {
            now_ = deadline;
            return done();
        }
    }
    return true;
}

void Kernel::advance(std::uint64_t duration) {
    std::uint64_t deadline = now_ + duration;
    while (stepWithin(deadline)) {
    }
    if (now_ < deadline)
        now_ = deadline;
}

// Moves time without running anything. Events passed over run on the next step, late.
void Kernel::stall(std::uint64_t microseconds) {
    now_ += microseconds;
}

void Kernel::setBugCheckHandler(std::function<void(const BugCheck&)> handler) {
    internal_->bugCheckHandler = std::move(handler);
}

// The one-second I/O timer: one tick at every whole second while any device
// timer runs.
void Kernel::scheduleTimerTickIfNeeded() {
    // At most one tick is pending, and it lands on the next whole second. From 2,300,000 that is
    // 3,000,000, and from exactly 3,000,000 it is 4,000,000.
    Internal& m = *internal_;
    if (m.timerTickScheduled)
        return;
    bool anyRunning = false;
    for (DeviceObject* device : devices_)
        anyRunning |= device->timer.running;
    if (!anyRunning)
        return;
    std::uint64_t next = (now_ / kSecond + 1) * kSecond;
    m.timerTickScheduled = true;
    m.addEvent(
        next, [this] { runTimerTick(); }, true);
}

void Kernel::runTimerTick() {
    // Cleared first so the rescheduling at the end can add the next tick.
    internal_->timerTickScheduled = false;
    // A routine may stop timers or delete devices: walk a snapshot.
    std::vector<DeviceObject*> ticking;
    for (DeviceObject* device : devices_) {
        if (device->timer.running)
            ticking.push_back(device);
    }
    for (DeviceObject* device : ticking) {
        // Skips a device an earlier routine in this tick removed from the device list.
        bool alive = false;
        for (DeviceObject* d : devices_)
            alive |= (d == device);
        if (alive && device->timer.running)
            device->timer.routine(device, device->timer.context);
    }
    scheduleTimerTickIfNeeded();
}

void Kernel::timerStarted() {
    scheduleTimerTickIfNeeded();
}

void Kernel::addDevice(DeviceObject* device) {
    devices_.push_back(device);
}

// Removes the first match only, and ignores a device not in the list.
void Kernel::removeDevice(DeviceObject* device) {
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (*it == device) {
            devices_.erase(it);
            return;
        }
    }
}

std::vector<PoolBlock> Kernel::poolInUse() const {
    std::vector<PoolBlock> blocks;
    for (const auto& [block, info] : internal_->pool)
        blocks.push_back(info);
    return blocks;
}

std::size_t Kernel::poolBlocksWithTag(std::uint32_t tag) const {
    std::size_t count = 0;
    for (const auto& [block, info] : internal_->pool)
        count += (info.tag == tag);
    return count;
}

bool Kernel::isPoolBlock(const void* block) const {
    return internal_->pool.count(block) != 0;
}

std::size_t Kernel::poolBlockSize(const void* block) const {
    auto it = internal_->pool.find(block);
    return it == internal_->pool.end() ? 0 : it->second.bytes;
}

// Once failures are armed, the next `skip` allocations succeed and then `count` fail. With skip 2
// and count 1, the third allocation returns null.
void Kernel::failPoolAllocations(std::size_t skip, std::size_t count) {
    internal_->poolSkip = skip;
    internal_->poolFailures = count;
}

DeviceObject* Kernel::deviceByName(const std::u16string& name) const {
    auto it = internal_->names.find(name);
    return it == internal_->names.end() ? nullptr : it->second;
}

std::vector<DeviceInterfaceRecord> Kernel::deviceInterfaces() const {
    return internal_->interfaces;
}

std::vector<std::u16string> Kernel::enabledInterfaces(const Guid& interfaceClass) const {
    std::vector<std::u16string> links;
    for (const auto& record : internal_->interfaces) {
        if (record.enabled && record.interfaceClass == interfaceClass) {
            links.push_back(record.symbolicLink);
        }
    }
    return links;
}

DeviceObject* Kernel::interfaceDevice(const std::u16string& symbolicLink) const {
    for (const auto& record : internal_->interfaces) {
        if (record.symbolicLink == symbolicLink)
            return record.physicalDevice;
    }
    return nullptr;
}

// Characters outside ASCII become '?', for diagnostic output.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// ---- Bug checks and interrupt request levels. ----

void KeBugCheckEx(std::uint32_t code, std::uintptr_t p1, std::uintptr_t p2, std::uintptr_t p3,
                  std::uintptr_t p4) {
    // The handler sees the check first. If it returns, the stop line is printed and the process
    // aborts.
    BugCheck check{code, {p1, p2, p3, p4}};
    if (Kernel::exists()) {
        auto& handler = machine().bugCheckHandler;
        if (handler)
            handler(check);
    }
    std::fprintf(stderr, "*** STOP: 0x%08X (0x%zX, 0x%zX, 0x%zX, 0x%zX)\n", code,
                 static_cast<std::size_t>(p1), static_cast<std::size_t>(p2),
                 static_cast<std::size_t>(p3), static_cast<std::size_t>(p4));
    std::abort();
}

KIRQL KeGetCurrentIrql() {
    return machine().irql;
}

void KeRaiseIrql(KIRQL newIrql, KIRQL* oldIrql) {
    Kernel::Internal& m = machine();
    if (newIrql < m.irql)
        KeBugCheckEx(IRQL_NOT_GREATER_OR_EQUAL, m.irql, newIrql);
    *oldIrql = m.irql;
    m.irql = newIrql;
}

void KeLowerIrql(KIRQL newIrql) {
    Kernel::Internal& m = machine();
    if (newIrql > m.irql)
        KeBugCheckEx(IRQL_NOT_LESS_OR_EQUAL, m.irql, newIrql);
    m.irql = newIrql;
}

// ---- Events and waits. ----

void KeInitializeEvent(Kevent* event, EventType type, bool state) {
    event->type = type;
    event->signaled = state;
}

// The increment and wait arguments are ignored, and nothing is woken. Waiters poll the flag
// through consume, and the previous state is returned as 1 or 0.
std::int32_t KeSetEvent(Kevent* event, std::int32_t, bool) {
    std::int32_t previous = event->signaled ? 1 : 0;
    event->signaled = true;
    return previous;
}

void KeClearEvent(Kevent* event) {
    event->signaled = false;
}

std::int32_t KeReadStateEvent(const Kevent* event) {
    return event->signaled ? 1 : 0;
}

namespace {

// A wait without a time-out that has let this much virtual time pass cannot
// be meant: something is waiting for a completion that never comes.
constexpr std::uint64_t kWaitWatchdog = 3600 * kSecond;

// A synchronization event resets when a wait takes it, while a notification event stays signaled.
bool consume(Kevent* event) {
    if (!event->signaled)
        return false;
    if (event->type == SynchronizationEvent)
        event->signaled = false;
    return true;
}

}  // namespace

// Timeouts are in 100 ns units, and a negative or positive value alike counts as a relative span.
// -10,000,000 becomes 1,000,000 µs, one second. A zero timeout only polls, and skips the IRQL
// check.
NTSTATUS KeWaitForSingleObject(Kevent* event, std::int32_t, std::int32_t, bool,
                               const std::int64_t* timeout) {
    if (timeout != nullptr && *timeout == 0)
        return consume(event) ? STATUS_SUCCESS : STATUS_TIMEOUT;
    if (KeGetCurrentIrql() > APC_LEVEL) {
        KeBugCheckEx(IRQL_NOT_LESS_OR_EQUAL, reinterpret_cast<std::uintptr_t>(event),
                     KeGetCurrentIrql());
    }
    Kernel& kernel = Kernel::current();
    std::uint64_t relative = kWaitWatchdog;
    if (timeout != nullptr) {
        std::int64_t ticks = *timeout < 0 ? -*timeout : *timeout;
        relative = static_cast<std::uint64_t>(ticks) / 10;
    }
    std::uint64_t deadline = kernel.now() + relative;
    while (!consume(event)) {
        if (!stepWithin(deadline)) {
            if (timeout == nullptr) {
                std::fprintf(stderr, "kernel: a wait without time-out can never be satisfied\n");
                KeBugCheckEx(SIMULATION_DEADLOCK, reinterpret_cast<std::uintptr_t>(event));
            }
            // On time-out the clock lands on the deadline, as if the wait had blocked.
            kernel.stall(deadline - kernel.now());
            return STATUS_TIMEOUT;
        }
    }
    return STATUS_SUCCESS;
}

// With one processor, spinning makes progress only by running other queued work.
void KeYieldProcessor() {
    if (KeGetCurrentIrql() >= DISPATCH_LEVEL) {
        std::fprintf(stderr, "kernel: spinning at DISPATCH_LEVEL on one processor\n");
        KeBugCheckEx(SIMULATION_DEADLOCK, KeGetCurrentIrql());
    }
    if (!stepWithin(UINT64_MAX)) {
        std::fprintf(stderr, "kernel: spinning for something nothing will ever do\n");
        KeBugCheckEx(SIMULATION_DEADLOCK);
    }
}

// ---- Spin locks and interlocked operations. ----

void KeInitializeSpinLock(KspinLock* lock) {
    *lock = 0;
}

// The lock is a flag on one processor, so finding it held means this path already owns it.
// Spinning could never end, so this is a bug check.
void KeAcquireSpinLock(KspinLock* lock, KIRQL* oldIrql) {
    KeRaiseIrql(DISPATCH_LEVEL, oldIrql);
    if (*lock != 0)
        KeBugCheckEx(SPIN_LOCK_ALREADY_OWNED, reinterpret_cast<std::uintptr_t>(lock));
    *lock = 1;
}

void KeReleaseSpinLock(KspinLock* lock, KIRQL oldIrql) {
    if (*lock == 0)
        KeBugCheckEx(SPIN_LOCK_NOT_OWNED, reinterpret_cast<std::uintptr_t>(lock));
    *lock = 0;
    KeLowerIrql(oldIrql);
}

std::int32_t InterlockedExchange(volatile std::int32_t* target, std::int32_t value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// The original value comes back either way, because a failed exchange writes it into `comparand`.
std::int32_t InterlockedCompareExchange(volatile std::int32_t* target, std::int32_t exchange,
                                        std::int32_t comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

std::int32_t InterlockedIncrement(volatile std::int32_t* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

std::int32_t InterlockedDecrement(volatile std::int32_t* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

// ---- Deferred procedure calls and busy waits. ----

void KeInitializeDpc(Kdpc* dpc, DeferredRoutine routine, void* deferredContext) {
    *dpc = Kdpc{routine, deferredContext, nullptr, nullptr, false};
}

// Queueing an already queued DPC returns false and keeps the earlier arguments.
bool KeInsertQueueDpc(Kdpc* dpc, void* argument1, void* argument2) {
    if (dpc->inserted)
        return false;
    dpc->inserted = true;
    dpc->argument1 = argument1;
    dpc->argument2 = argument2;
    machine().dpcQueue.push_back(dpc);
    return true;
}

bool KeRemoveQueueDpc(Kdpc* dpc) {
    if (!dpc->inserted)
        return false;
    auto& queue = machine().dpcQueue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (*it == dpc) {
            queue.erase(it);
            break;
        }
    }
    dpc->inserted = false;
    return true;
}

void KeStallExecutionProcessor(std::uint32_t microseconds) {
    Kernel::current().stall(microseconds);
}

// ---- Pool. ----

void* ExAllocatePoolWithTag(PoolType type, std::size_t bytes, std::uint32_t tag) {
    // A zero-byte request still gets a one-byte block, so each live allocation has a distinct
    // address to key the pool map.
    Kernel::Internal& m = machine();
    if (type == PagedPool && m.irql >= DISPATCH_LEVEL) {
        KeBugCheckEx(IRQL_NOT_LESS_OR_EQUAL, bytes, m.irql, tag);
    }
    if (m.poolFailures > 0) {
        if (m.poolSkip > 0) {
            --m.poolSkip;
        } else {
            --m.poolFailures;
            return nullptr;
        }
    }
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr)
        return nullptr;
    // Fresh pool is not zeroed on a real system either: a recognisable
    // pattern makes reads of unset fields stand out.
    std::memset(block, 0xB5, bytes);
    m.pool.emplace(block, PoolBlock{bytes, tag, type});
    return block;
}

void ExFreePool(void* block) {
    Kernel::Internal& m = machine();
    auto it = m.pool.find(block);
    // A pointer that is not a live block, including one already freed, is a bug check.
    if (it == m.pool.end())
        KeBugCheckEx(BAD_POOL_CALLER, 7, reinterpret_cast<std::uintptr_t>(block));
    if (it->second.type == PagedPool && m.irql >= DISPATCH_LEVEL) {
        KeBugCheckEx(IRQL_NOT_LESS_OR_EQUAL, reinterpret_cast<std::uintptr_t>(block), m.irql);
    }
    m.pool.erase(it);
    std::free(block);
}

}  // namespace vp::wdm
