// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/AtomicCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qv/zil/osdep/testing/RunThreads.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

using qv::zil::osdep::AtomicDecrement;
using qv::zil::osdep::AtomicIncrement;
using qv::zil::osdep::AtomicStore;

TEST(AtomicCounter, ReturnsTheNewValueAndWrapsAtTheLimits) {
    int32_t word = 0;
    EXPECT_EQ(1, AtomicIncrement(&word));
    EXPECT_EQ(0, AtomicDecrement(&word));
    EXPECT_EQ(-1, AtomicDecrement(&word));
    AtomicStore(&word, INT32_MAX);
    EXPECT_EQ(INT32_MAX, word);
    EXPECT_EQ(INT32_MIN, AtomicIncrement(&word));
    EXPECT_EQ(INT32_MAX, AtomicDecrement(&word));
}

// Threads that start together and run at once (a real-time policy keeps other programs
// from taking turns with them on a busy machine): every new value is handed to exactly one caller,
// and the totals are exact.
TEST(AtomicCounter, ConcurrentChangesAreNeitherLostNorDuplicated) {
    constexpr int kThreads = 2;
    constexpr int kTotal = kThreads * 500000;
    int32_t word = 0;
    std::vector<std::atomic<int>> seen(kTotal + 1);
    for (const bool up : {true, false}) {
        std::atomic<int> ready{0};
        qv::testing::RunThreads(kThreads, [&](int) {
            qv::testing::MakeCurrentThreadFifo(1);  // where permitted: runs them side by side
            for (ready += 1; ready.load() < kThreads;) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kTotal / kThreads; ++i) {
                const int32_t value = up ? AtomicIncrement(&word) : AtomicDecrement(&word);
                seen[value > 0 && value <= kTotal ? value : 0] += up ? 1 : 0;
            }
        });
        EXPECT_EQ(up ? kTotal : 0, word);
    }
    int unique = 0;
    for (const auto& count : seen) {
        unique += count.load() == 1 ? 1 : 0;
    }
    EXPECT_EQ(kTotal, unique);
}
