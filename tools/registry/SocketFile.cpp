// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/registry/SocketFile.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <boost/system/system_error.hpp>

namespace qv {
namespace devtools {

namespace {

// The error number goes into the system category, and what() carries the text, so every refusal
// names the path.
[[noreturn]] void Refuse(int number, const std::string& text) {
    throw boost::system::system_error(number, boost::system::system_category(), text);
}

// True when a listener accepts connections at the socket path (or has its backlog full).
bool SomebodyListens(const std::string& path) {
    sockaddr_un address{};
    // A path without room for its terminating NUL in sun_path cannot be connected to, so it is
    // reported as having no listener.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking, so a connect to a listener whose backlog is full fails at once with EAGAIN
    // instead of waiting. That is why EAGAIN counts as a listener.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // errno is saved before close can overwrite it. Any connect error other than EAGAIN means
    // nobody listens.
    const int number = errno;
    ::close(fd);
    return result == 0 || number == EAGAIN;
}

}  // namespace

// Checks in order: missing path, kind of file, live listener, then removal. A missing path returns
// at once because bind can create it.
void SocketFile::Claim() {
    struct stat info {};
    if (::lstat(m_path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return;
        }
        Refuse(errno, m_path);
    }
    // lstat does not follow links, so a symbolic link, even one to a socket, is refused here.
    if (!S_ISSOCK(info.st_mode)) {
        Refuse(EEXIST, m_path + " exists and is not a socket; it was left alone");
    }
    if (SomebodyListens(m_path)) {
        Refuse(EADDRINUSE, "a registry already listens on " + m_path);
    }
    // ENOENT is tolerated in case the file vanished between the checks and unlink.
    if (::unlink(m_path.c_str()) != 0 && errno != ENOENT) {
        Refuse(errno, "cannot remove the stale socket " + m_path);
    }
}

void SocketFile::Bound() {
    struct stat info {};
    if (::lstat(m_path.c_str(), &info) != 0) {
        Refuse(errno, m_path);
    }
    // Ownership is set only after lstat succeeds, so a failed Bound leaves Release doing nothing.
    m_bOwned = true;
    m_device = info.st_dev;
    m_inode = info.st_ino;
}

void SocketFile::Release() noexcept {
    if (!m_bOwned) {
        return;
    }
    // Ownership is cleared first, so a second Release does nothing. Failures of lstat or unlink
    // are ignored, since Release must not throw.
    m_bOwned = false;
    struct stat info {};
    if (::lstat(m_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == m_device &&
        info.st_ino == m_inode) {
        ::unlink(m_path.c_str());
    }
}

}  // namespace devtools
}  // namespace qv
