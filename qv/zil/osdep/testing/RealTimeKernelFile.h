// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Test helper: a scratch file that stands in for the kernel's real-time flag. Use()
// writes it and points the real-time check at it; the destructor points the check back
// at the kernel's own file and removes the scratch file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qv/zil/osdep/RealTimeKernel.h"

namespace qv {
namespace testing {

class RealTimeKernelFile {
public:
    RealTimeKernelFile() { EXPECT_GE(m_fd = mkstemp(m_path), 0); }
    explicit RealTimeKernelFile(const std::string& content) : RealTimeKernelFile() { Use(content); }
    ~RealTimeKernelFile() {
        zil::osdep::internal::ResetRealTimeKernelCheck();
        close(m_fd);
        unlink(m_path);
    }
    RealTimeKernelFile(const RealTimeKernelFile&) = delete;
    RealTimeKernelFile& operator=(const RealTimeKernelFile&) = delete;

    // Replaces the file's content; the check reads it only after Use().
    void Write(const std::string& content) {
        EXPECT_EQ(ftruncate(m_fd, 0), 0);
        EXPECT_EQ(pwrite(m_fd, content.data(), content.size(), 0),
                  static_cast<ssize_t>(content.size()));
    }
    void Use(const std::string& content) {
        Write(content);
        zil::osdep::internal::ResetRealTimeKernelCheck(m_path);
    }
    const char* Path() const { return m_path; }

private:
    char m_path[32] = "/tmp/qv_realtime_XXXXXX";
    int m_fd = -1;
};

}  // namespace testing
}  // namespace qv
