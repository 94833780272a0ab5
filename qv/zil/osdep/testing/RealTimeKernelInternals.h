// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The parts of the real-time kernel check that its tests reach: the file it reads, a reset
// of the stored answer, and the sleep of its spin lock. Defined in RealTimeKernel.cpp.
#pragma once

#include <cstdint>

namespace qv {
namespace zil {
namespace osdep {
namespace internal {

constexpr const char* kRealTimeKernelPath = "/sys/kernel/realtime";

// Forgets the stored answer, so that the next IsRealTimeKernel() reads `path` (which must
// outlive that call). Shipped code never calls it.
void ResetRealTimeKernelCheck(const char* path = kRealTimeKernelPath);

// Sleeps `milliseconds` on the monotonic clock, resuming after signal handlers.
void SleepMilliseconds(uint32_t milliseconds);

}  // namespace internal
}  // namespace osdep
}  // namespace zil
}  // namespace qv
