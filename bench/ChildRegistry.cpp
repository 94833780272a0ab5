// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "bench/ChildRegistry.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "bench/BenchRegistry.h"

namespace qv {
namespace bench {

// Two pipes: the child writes one byte on ready once the registry is built, then blocks reading
// done until the parent's end of it closes, which asks it to end.
ChildRegistry::ChildRegistry(const std::string& path) {
    int ready[2];
    int done[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (pipe(done) != 0) {
        close(ready[0]);
        close(ready[1]);
        throw std::runtime_error("pipe failed");
    }
    m_child = fork();
    if (m_child == 0) {
        close(ready[0]);
        // Without closing its own copy of done's writer, the child's read loop would never see end
        // of file.
        close(done[1]);
        try {
            BenchRegistry registry(path);
            const char byte = 'r';
            if (write(ready[1], &byte, 1) != 1) {
                _exit(1);
            }
            char ignored;
            // Leaves on end of file; the registry is destroyed as the try block closes, then _exit
            // skips the static destructors copied from the parent.
            while (read(done[0], &ignored, 1) > 0) {
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "registry: %s\n", error.what());
            _exit(1);
        }
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    m_doneWriter = done[1];
    char byte = 0;
    // A child that fails or dies before writing closes ready's last writer, so this read gets end
    // of file; a failed fork leaves m_child negative and skips the read.
    const bool started = m_child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!started) {
        close(m_doneWriter);
        if (m_child > 0) {
            waitpid(m_child, nullptr, 0);
        }
        throw std::runtime_error("the registry process did not start");
    }
}

ChildRegistry::~ChildRegistry() {
    close(m_doneWriter);
    if (m_child > 0) {
        waitpid(m_child, nullptr, 0);
    }
}

void ChildRegistry::Kill() {
    if (m_child > 0) {
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
        // Set to -1 so the destructor only closes the pipe and does not wait a second time.
        m_child = -1;
    }
}

}  // namespace bench
}  // namespace qv
