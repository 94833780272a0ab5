// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// A log socket for tests: a datagram socket bound in a scratch folder that collects what a
// SystemLog pointed at Path() writes. Lines() takes every datagram received so far.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace zil {
namespace osdep {
namespace testing {

class LogReader {
public:
    LogReader() {
        char pattern[] = "/tmp/qv-log-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_path = m_directory + "/log";
    }
    ~LogReader() {
        Stop();
        rmdir(m_directory.c_str());
    }
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    void Start() {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void Stop() {
        if (m_fd >= 0) {
            close(m_fd);
            unlink(m_path.c_str());
            m_fd = -1;
        }
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        char buffer[2048];
        ssize_t length;
        while ((length = recv(m_fd, buffer, sizeof buffer, 0)) >= 0) {
            lines.emplace_back(buffer, static_cast<size_t>(length));
        }
        return lines;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_directory;
    std::string m_path;
    int m_fd = -1;
};

}  // namespace testing
}  // namespace osdep
}  // namespace zil
}  // namespace qv
