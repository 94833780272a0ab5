// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Test helper: runs body(0) ... body(count - 1) on threads of their own and meanwhile()
// on the calling thread, and returns when every thread has ended.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace qv {
namespace testing {

inline void RunThreads(int count, const std::function<void(int)>& body,
                       const std::function<void()>& meanwhile = nullptr) {
    std::vector<std::thread> threads;
    for (int index = 0; index < count; ++index) {
        threads.emplace_back(body, index);
    }
    if (meanwhile) {
        meanwhile();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace testing
}  // namespace qv
