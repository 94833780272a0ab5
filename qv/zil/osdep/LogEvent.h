// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// One kind of event worth a line in the system log, limited to one line per interval:
// reports within the interval after a written line are counted, not written, and the next
// line that goes out says how many were suppressed. Formatting happens only for a line
// that goes out. Any thread; Report never throws and never blocks on the log's reader.
#pragma once

#include <cstdint>
#include <mutex>

#include "qv/zil/osdep/MonotonicClock.h"
#include "qv/zil/osdep/SystemLog.h"

namespace qv {
namespace zil {
namespace osdep {

class LogEvent {
public:
    static constexpr uint32_t kDefaultIntervalMs = 60000;

    explicit LogEvent(SystemLog::Level level, uint32_t intervalMs = kDefaultIntervalMs,
                      SystemLog& log = SystemLog::Shared());
    LogEvent(const LogEvent&) = delete;
    LogEvent& operator=(const LogEvent&) = delete;

    // Writes the printf-formatted line unless one went out within the interval.
    void Report(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

private:
    SystemLog::Level m_level;
    uint64_t m_nIntervalUs;
    SystemLog& m_log;
    MonotonicClock m_clock;
    std::mutex m_lock;  // guards the two fields below
    bool m_bWritten = false;
    uint64_t m_nLastUs = 0;
    uint64_t m_nSuppressed = 0;
};

}  // namespace osdep
}  // namespace zil
}  // namespace qv
