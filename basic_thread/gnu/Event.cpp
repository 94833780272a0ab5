// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/Event.h"

#include "basic_thread/gnu/internal/PthreadCond.h"

namespace mthread {

struct Event::Impl {
    PthreadCond m_monitor;
    // Set only sets the flag; the flag stays set until a Wait clears it, so a Set made before
    // anyone waits is not lost.
    bool m_bSignalled = false;  // guarded by m_monitor
};

Event::Event() : m_pImpl(new Impl) {}

Event::~Event() = default;

void Event::Set() {
    PthreadCond::Guard guard(m_pImpl->m_monitor);
    m_pImpl->m_bSignalled = true;
    m_pImpl->m_monitor.Signal();
}

bool Event::Wait(uint32_t timeoutMs) {
    PthreadCond::Guard guard(m_pImpl->m_monitor);
    Impl* impl = m_pImpl.get();
    // The predicate is evaluated under the monitor, so it sees the flag as Set wrote it.
    const boost::function0<bool> signalled = [impl] { return impl->m_bSignalled; };
    bool woken = true;
    if (timeoutMs == kInfinite) {
        impl->m_monitor.WaitForCondition(signalled);
    } else {
        woken = impl->m_monitor.WaitForCondition(timeoutMs, signalled);
    }
    // Auto-reset: a successful wait consumes the flag, so two Sets before one Wait wake only that
    // Wait; a timeout leaves the flag untouched.
    if (woken) {
        impl->m_bSignalled = false;
    }
    return woken;
}

}  // namespace mthread
