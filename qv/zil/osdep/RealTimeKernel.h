// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Whether this process runs on a real-time kernel: the first byte of
// "/sys/kernel/realtime" is "1". The answer is read once per process; concurrent
// first callers wait on a spin lock with a growing sleep. A missing or unreadable
// file means "not real-time"; nothing is reported and nothing throws.
// May be called from any thread, also during static initialisation.
#pragma once

#include <cstdint>

namespace qv {
namespace zil {
namespace osdep {

bool IsRealTimeKernel();

}  // namespace osdep
}  // namespace zil
}  // namespace qv
