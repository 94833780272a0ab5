// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The file of a registry's listening socket. Claim makes the path free for bind: it removes
// a socket there that nobody listens on (left by a registry that died) and refuses, naming
// the path, any other kind of file and a socket with a live listener. Release removes the
// path only while it is still the socket this object bound (same device and inode), so a
// registry never deletes a file or another registry's socket.
//
// Used by one thread at a time. Claim and Bound throw boost::system::system_error whose
// text names the path; Release never throws.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace qv {
namespace devtools {

class SocketFile {
public:
    explicit SocketFile(std::string path) : m_path(std::move(path)) {}
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;

    void Claim();
    // Records the socket just bound at the path as this object's own.
    void Bound();
    void Release() noexcept;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_bOwned = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

}  // namespace devtools
}  // namespace qv
