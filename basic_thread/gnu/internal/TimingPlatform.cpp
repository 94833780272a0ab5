// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/internal/TimingPlatform.h"

#include <cstddef>

#include "basic_thread/gnu/internal/Assertion.h"
#include "qv/zil/osdep/Deadline.h"

namespace mthread {

namespace {
constexpr const char* kFile = "gnu/internal/TimingPlatform";
}

void TimingPlatform::CalculateTimeout(timespec* timeout, uint32_t timeoutMs) {
    // The pointer is checked before the clock is read, so a null deadline aborts before any work.
    MTHREAD_ASSERT(timeout != NULL, kFile);
    timeval now{};
    gettimeofday(&now, nullptr);
    CalculateTimeout(timeout, timeoutMs, now);
}

// Taking `now` from the caller lets a fixed time be turned into a deadline.
void TimingPlatform::CalculateTimeout(timespec* timeout, uint32_t timeoutMs, const timeval& now) {
    MTHREAD_ASSERT(timeout != NULL, kFile);
    timespec start{};
    start.tv_sec = now.tv_sec;
    // Microseconds become nanoseconds here, for example 999999 us becomes 999999000 ns; from 10 s
    // plus 1999 ms, Deadline::After carries this to 12 s and 998999000 ns.
    start.tv_nsec = static_cast<long>(now.tv_usec) * 1000L;
    *timeout = qv::zil::osdep::Deadline::After(start, timeoutMs);
}

}  // namespace mthread
