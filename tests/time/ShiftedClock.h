// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The shifted wall clock of a test process started by tests/time/run_shifted.sh: the
// offset file that libfaketime (amd64) or our clock shim (32-bit ARM) reads at every clock
// call, and the date the run was shifted to. Stateless; any thread. A step rewrites the
// file in one rename, so a reader never sees half of it.
#pragma once

#include <cstdint>
#include <string>

namespace qv {
namespace timetest {

class ShiftedClock {
public:
    static constexpr int64_t kYear = 365 * 86400;

    // Empty when the run is shifted; otherwise why not (run outside run_shifted.sh, or a
    // wall clock that reads a date before the one of the run).
    static std::string Check();
    // The date the run was shifted to, in seconds since the epoch.
    static int64_t ShiftedTo();
    // Adds seconds to the offset of the wall clock.
    static void Step(int64_t seconds);
    // Sets a file's access and modification time, also to a date past 2038 when time_t
    // has 32 bits; throws std::system_error on failure.
    static void SetFileTime(const std::string& path, int64_t seconds, int64_t nanoseconds);
};

}  // namespace timetest
}  // namespace qv
