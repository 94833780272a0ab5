// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/Semaphore.h"

#include "basic_thread/gnu/internal/Assertion.h"
#include "basic_thread/gnu/internal/PthreadCond.h"

namespace mthread {

namespace {
// The public primitives' checks name their module.
constexpr const char* kFile = "gnu/sync_objects";
}  // namespace

struct Semaphore::Impl {
    // Both counts start equal, so the semaphore starts full and m_nMaxCount caps later Unlocks.
    explicit Impl(int32_t count) : m_nSemCount(count), m_nMaxCount(count) {}

    PthreadCond m_monitor;
    int32_t m_nSemCount;  // free units, guarded by m_monitor
    int32_t m_nMaxCount;
};

Semaphore::Semaphore(int32_t nInitCount) {
    // The check runs before the Impl exists, so a count of 0 or less aborts without building a
    // monitor.
    MTHREAD_ASSERT(nInitCount > 0, kFile);
    m_pImpl.reset(new Impl(nInitCount));
}

Semaphore::~Semaphore() { CheckInvariant(); }

void Semaphore::CheckInvariant() const {
    MTHREAD_ASSERT(m_pImpl->m_nSemCount >= 0, kFile);
    MTHREAD_ASSERT(m_pImpl->m_nSemCount <= m_pImpl->m_nMaxCount, kFile);
}

bool Semaphore::Lock(uint32_t timeoutMs) {
    PthreadCond::Guard guard(m_pImpl->m_monitor);
    CheckInvariant();
    Impl* impl = m_pImpl.get();
    // The predicate reads the count through the Impl pointer and is only evaluated inside
    // WaitForCondition, with the monitor held.
    const boost::function0<bool> unitFree = [impl] { return impl->m_nSemCount > 0; };
    bool taken = true;
    // The untimed wait returns only once a unit is free, so taken stays true on this path.
    if (timeoutMs == kInfinite) {
        impl->m_monitor.WaitForCondition(unitFree);
    } else {
        taken = impl->m_monitor.WaitForCondition(timeoutMs, unitFree);
    }
    // A timed wait that failed leaves the count untouched.
    if (taken) {
        --impl->m_nSemCount;
    }
    CheckInvariant();
    return taken;
}

void Semaphore::Unlock() {
    PthreadCond::Guard guard(m_pImpl->m_monitor);
    CheckInvariant();
    // Example: Semaphore(1) unlocked without a prior Lock reaches 2, above its maximum of 1, and
    // the following check aborts.
    ++m_pImpl->m_nSemCount;
    // One unit was added, so one waiter is woken.
    m_pImpl->m_monitor.Signal();
    CheckInvariant();
}

}  // namespace mthread
