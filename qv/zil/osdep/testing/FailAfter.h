// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Test helper: ends the test program with a failure of the running test when the scope
// that holds it has not ended within its limit, so that a lost wake-up or a deadlock fails
// a test in seconds instead of hanging it until the test's time-out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace qv {
namespace testing {

class FailAfter {
public:
    explicit FailAfter(std::chrono::seconds limit)
        : m_watcher([this, limit, test = ::testing::UnitTest::GetInstance()->current_test_info()] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_ended.wait_for(lock, limit, [this] { return m_bEnded; })) {
                  std::printf("[  FAILED  ] %s.%s (hung: not done within %lld s)\n",
                              test->test_suite_name(), test->name(),
                              static_cast<long long>(limit.count()));
                  std::fflush(stdout);
                  std::_Exit(1);
              }
          }) {}
    ~FailAfter() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bEnded = true;
        }
        m_ended.notify_one();
        m_watcher.join();
    }
    FailAfter(const FailAfter&) = delete;
    FailAfter& operator=(const FailAfter&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_bEnded = false;
    std::thread m_watcher;  // last: starts once the members above exist
};

}  // namespace testing
}  // namespace qv
