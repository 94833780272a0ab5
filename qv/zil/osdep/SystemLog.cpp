// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/SystemLog.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace zil {
namespace osdep {

namespace {

// Syslog priority is facility * 8 + severity. Daemon is facility 3, so kError (3) gives <27> and
// kNotice (5) gives <29>.
constexpr int kFacilityDaemon = 3 << 3;

// Only exactly "1" turns echo on; "true" or "01" leave it off.
bool EchoRequested() {
    const char* value = std::getenv("QV_LOG_STDERR");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

SystemLog::SystemLog(const std::string& identity, const std::string& socketPath)
    : m_identity(identity), m_socketPath(socketPath), m_bEcho(EchoRequested()) {}

SystemLog::~SystemLog() {
    std::lock_guard<std::mutex> lock(m_lock);
    CloseLocked();
}

SystemLog& SystemLog::Shared() {
    // The function-local static is built on the first call, and C++ makes that construction
    // thread-safe. Its identity is the program's short name.
    static SystemLog shared(program_invocation_short_name);
    return shared;
}

void SystemLog::SetIdentity(const std::string& identity) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_identity = identity;
}

void SystemLog::Write(Level level, const char* text) noexcept {
    // The line has room for the header plus at most kMaxLineBytes of text; snprintf cuts an
    // overlong identity instead of overflowing.
    char line[kMaxLineBytes + 64];
    const time_t now = time(nullptr);
    struct tm local {};
    char stamp[32] = "Jan  1 00:00:00";
    if (localtime_r(&now, &local) != nullptr) {
        strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    }
    // The timestamp is made before the lock is taken, so the lock covers only formatting with the
    // identity and the descriptor.
    std::lock_guard<std::mutex> lock(m_lock);
    // %.*s caps the text, so 1000 'x' become 480.
    int length = std::snprintf(line, sizeof line, "<%d>%s %s[%ld]: %.*s",
                               kFacilityDaemon | static_cast<int>(level), stamp, m_identity.c_str(),
                               static_cast<long>(getpid()), static_cast<int>(kMaxLineBytes), text);
    if (length < 0) {
        return;
    }
    // snprintf returns the length it would have needed; when the line was cut, only the bytes in
    // the buffer are sent, without the NUL.
    if (static_cast<size_t>(length) >= sizeof line) {
        length = static_cast<int>(sizeof line - 1);
    }
    if (m_bEcho) {
        // The format always starts with "<priority>", so the byte after the first '>' begins the
        // stamp; stderr gets the line without the priority.
        std::fprintf(stderr, "%s\n", std::strchr(line, '>') + 1);
    }
    if (m_nDescriptor < 0 && !ConnectLocked()) {
        ++m_nDropped;
        return;
    }
    // MSG_DONTWAIT keeps a full reader from blocking the caller; MSG_NOSIGNAL keeps a failing send
    // from raising SIGPIPE.
    if (::send(m_nDescriptor, line, static_cast<size_t>(length), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        ++m_nDropped;
        // A full queue drops only this line and keeps the connection.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) {
            CloseLocked();  // the reader went away: connect again at the next line
        }
    }
}

bool SystemLog::ConnectLocked() noexcept {
    sockaddr_un address{};
    // The path needs room for its terminating NUL, so a path exactly as long as sun_path is
    // refused.
    if (m_socketPath.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_socketPath.c_str(), m_socketPath.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        return false;
    }
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return false;
    }
    m_nDescriptor = descriptor;
    return true;
}

void SystemLog::CloseLocked() noexcept {
    if (m_nDescriptor >= 0) {
        ::close(m_nDescriptor);
        // Setting -1 makes the next Write connect again, and makes a second close, as in the
        // destructor, do nothing.
        m_nDescriptor = -1;
    }
}

}  // namespace osdep
}  // namespace zil
}  // namespace qv
