// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/RegistryHealth.h"

#include <cstring>

#include "rpc/IPCClient.h"
#include "rpc/RegistryCallCodes.h"
#include "rpc/RemoteDataSender.h"

namespace qv {
namespace variable {
namespace remoteconfig {

using portableRegistry::rpc::IPCClient;

// Each event gets the default interval and the given log, so a test can pass its own SystemLog;
// failures log at error, recovery at notice, and the three connection lines at warning.
RegistryHealth::RegistryHealth(const std::string& socketPath, zil::osdep::SystemLog& log)
    : m_socketPath(socketPath),
      m_failing(Level::kError, zil::osdep::LogEvent::kDefaultIntervalMs, log),
      m_recovered(Level::kNotice, zil::osdep::LogEvent::kDefaultIntervalMs, log),
      m_timedOut(Level::kWarning, zil::osdep::LogEvent::kDefaultIntervalMs, log),
      m_malformed(Level::kWarning, zil::osdep::LogEvent::kDefaultIntervalMs, log),
      m_closed(Level::kWarning, zil::osdep::LogEvent::kDefaultIntervalMs, log) {}

// The three transport codes have fixed texts; any other code is matched by trying system error
// numbers 1 to kSystemErrorRows through the client's mapping, and the first number that maps to it
// gives the strerror text.
std::string RegistryHealth::Describe(int32_t code) {
    switch (code) {
        case portableRegistry::rpc::kTimedOut:
            return "no answer within the call time-out";
        case portableRegistry::rpc::kMalformedAnswer:
            return "malformed answer";
        case portableRegistry::rpc::kTransportFailure:
            return "no socket there, connection closed, or another socket error";
        default:
            break;
    }
    // The system error whose row in the client's table gives this code.
    for (int number = 1; number <= IPCClient::kSystemErrorRows; ++number) {
        const boost::system::error_code error(number, boost::system::system_category());
        if (IPCClient::StatusCodeFromSystemError(error) == code) {
            return std::strerror(number);
        }
    }
    return "registry status";
}

void RegistryHealth::Observe(const zil::ByteString& operation, int32_t code) {
    // Only codes DropsConnection accepts count as failures; any other code, a registry's own error
    // code included, leaves the state as it is or ends an outage.
    const bool failed = RemoteDataSender::DropsConnection(code);
    if (!failed) {
        // The recovery line is written once per outage and the count reset, e.g. 1000 failures
        // then a success gives "after 1000 failed requests".
        if (m_bFailing) {
            m_recovered.Report("registry on %s answers again after %llu failed requests",
                               m_socketPath.c_str(),
                               static_cast<unsigned long long>(m_nFailedInBetween));
            m_bFailing = false;
            m_nFailedInBetween = 0;
        }
        return;
    }
    // Counted on every failure, even when no line is written, so the recovery line carries the
    // whole count.
    ++m_nFailedInBetween;
    if (!m_bFailing) {
        m_bFailing = true;
        m_failing.Report("registry on %s failed: %s answered %d (%s)", m_socketPath.c_str(),
                         operation.c_str(), code, Describe(code).c_str());
    }
    // Unlike the failing line, these are tried on every matching failure, each held back only by
    // its own interval.
    if (code == portableRegistry::rpc::kTimedOut) {
        m_timedOut.Report("registry call %s timed out; connection dropped", operation.c_str());
    } else if (code == portableRegistry::rpc::kMalformedAnswer) {
        m_malformed.Report("registry sent a malformed answer to %s; connection dropped",
                           operation.c_str());
    } else if (code == portableRegistry::rpc::kBrokenPipe) {
        m_closed.Report("registry closed the connection during %s; the next request reconnects",
                        operation.c_str());
    }
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
