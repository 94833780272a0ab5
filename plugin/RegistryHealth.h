// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Follows the registry's answers from one request to the next and says in the system log
// when that changes: the first failed request after a success (its operation, code and
// what the code means), the recovery with the number of requests that failed in between,
// and each time-out, malformed answer or connection closed by the registry (one line a
// minute each at most). Successful requests write nothing.
//
// Not locked: the plug-in calls Observe under its sender lock, one request at a time.
#pragma once

#include <cstdint>
#include <string>

#include "qv/zil/StringBase.h"
#include "qv/zil/osdep/LogEvent.h"

namespace qv {
namespace variable {
namespace remoteconfig {

class RegistryHealth {
public:
    explicit RegistryHealth(const std::string& socketPath,
                            zil::osdep::SystemLog& log = zil::osdep::SystemLog::Shared());
    RegistryHealth(const RegistryHealth&) = delete;
    RegistryHealth& operator=(const RegistryHealth&) = delete;

    // The final code of one request that was handed to the data sender.
    void Observe(const zil::ByteString& operation, int32_t code);

    // What a transport code means, for a log line ("Connection refused").
    static std::string Describe(int32_t code);

private:
    using Level = zil::osdep::SystemLog::Level;

    std::string m_socketPath;
    bool m_bFailing = false;
    uint64_t m_nFailedInBetween = 0;
    zil::osdep::LogEvent m_failing;
    zil::osdep::LogEvent m_recovered;
    zil::osdep::LogEvent m_timedOut;
    zil::osdep::LogEvent m_malformed;
    zil::osdep::LogEvent m_closed;
};

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
