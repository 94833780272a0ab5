// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Writes lines to the system log: datagrams in the usual syslog format
// ("<priority>Mmm dd hh:mm:ss identity[pid]: text", facility daemon) to the local log
// socket, never waiting for it. A line that cannot be handed over at once (no socket, a
// full or slow reader) is dropped and counted; the socket is connected again at the next
// line. Any thread; Write never throws and never blocks on the log's reader.
//
// Shared() is the process-wide log of the libraries in this process. With QV_LOG_STDERR=1
// in the environment (development hosts set it) each line is also written to stderr.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace qv {
namespace zil {
namespace osdep {

class SystemLog {
public:
    enum class Level { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6 };
    static constexpr const char* kDefaultSocketPath = "/dev/log";
    static constexpr uint32_t kMaxLineBytes = 480;  // longer texts are cut

    explicit SystemLog(const std::string& identity,
                       const std::string& socketPath = kDefaultSocketPath);
    ~SystemLog();
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

    static SystemLog& Shared();

    void Write(Level level, const char* text) noexcept;
    void SetIdentity(const std::string& identity);
    void SetEcho(bool toStandardError) { m_bEcho = toStandardError; }
    // Lines dropped since construction because the socket could not take them at once.
    uint64_t Dropped() const { return m_nDropped; }

private:
    bool ConnectLocked() noexcept;
    void CloseLocked() noexcept;

    std::mutex m_lock;  // guards the descriptor and the identity
    std::string m_identity;
    std::string m_socketPath;
    int m_nDescriptor = -1;
    std::atomic<bool> m_bEcho{false};
    std::atomic<uint64_t> m_nDropped{0};
};

}  // namespace osdep
}  // namespace zil
}  // namespace qv
