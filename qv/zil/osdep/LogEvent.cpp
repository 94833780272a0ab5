// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/LogEvent.h"

#include <cstdarg>
#include <cstdio>

namespace qv {
namespace zil {
namespace osdep {

// The product is formed in 64 bits, so even the largest uint32_t interval converts to microseconds
// without overflow.
LogEvent::LogEvent(SystemLog::Level level, uint32_t intervalMs, SystemLog& log)
    : m_level(level), m_nIntervalUs(uint64_t(intervalMs) * 1000u), m_log(log) {}

void LogEvent::Report(const char* format, ...) noexcept {
    uint64_t suppressed = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A unit of 1000 ns gives microseconds, the same unit as m_nIntervalUs.
        const uint64_t now = m_clock.Now(1000);
        // m_bWritten is false until the first line, so the first report is always written whatever
        // the clock reads.
        if (m_bWritten && now - m_nLastUs < m_nIntervalUs) {
            ++m_nSuppressed;
            return;
        }
        m_bWritten = true;
        m_nLastUs = now;
        // The count is taken and cleared under the lock, so each suppressed report is announced by
        // exactly one later line.
        suppressed = m_nSuppressed;
        m_nSuppressed = 0;
    }
    char text[SystemLog::kMaxLineBytes + 1];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the length it would have written. A truncated line has length of at least
    // sizeof text, so the suffix below is skipped.
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    if (suppressed != 0 && static_cast<size_t>(length) < sizeof text) {
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                      " (%llu like it suppressed)", static_cast<unsigned long long>(suppressed));
    }
    m_log.Write(m_level, text);
}

}  // namespace osdep
}  // namespace zil
}  // namespace qv
