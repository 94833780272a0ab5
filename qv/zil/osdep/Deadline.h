// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Deadline arithmetic on timespec for timed waits and sleeps: a point in time plus a number
// of milliseconds, with the nanoseconds carried into the seconds. The clock is the
// caller's. The one such routine of the project; inline, stateless, any thread.
#pragma once

#include <cstdint>
#include <ctime>

namespace qv {
namespace zil {
namespace osdep {

class Deadline {
public:
    Deadline() = delete;

    // start + milliseconds; start.tv_nsec is below one second, as every clock gives it.
    static timespec After(const timespec& start, uint32_t milliseconds) {
        timespec sum = start;
        sum.tv_sec += static_cast<time_t>(milliseconds / 1000u);
        // Both terms stay below 10^9, so their sum fits a 32-bit long and one carry suffices.
        sum.tv_nsec += static_cast<long>(milliseconds % 1000u) * 1000000L;
        if (sum.tv_nsec > 999999999L) {
            sum.tv_nsec -= 1000000000L;
            sum.tv_sec += 1;
        }
        return sum;
    }
};

}  // namespace osdep
}  // namespace zil
}  // namespace qv
