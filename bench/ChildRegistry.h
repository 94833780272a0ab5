// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The echo registry of the request benchmark in a child process of its own, so that the
// host's memory holds the host and the plug-in only, and so that the registry can die as a
// process dies (SIGKILL: its socket file stays behind and refuses connections). Owned by
// the thread that made it.
#pragma once

#include <sys/types.h>

#include <string>

namespace qv {
namespace bench {

class ChildRegistry {
public:
    // Returns once the child serves on `path`. Throws std::runtime_error.
    explicit ChildRegistry(const std::string& path);
    ~ChildRegistry();  // ends the child, if it still runs, and waits for it
    ChildRegistry(const ChildRegistry&) = delete;
    ChildRegistry& operator=(const ChildRegistry&) = delete;

    // Kills the child with SIGKILL and waits until it is gone.
    void Kill();

private:
    pid_t m_child = -1;
    int m_doneWriter = -1;  // closing it asks the child to end
};

}  // namespace bench
}  // namespace qv
