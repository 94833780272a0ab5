// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/internal/PthreadCond.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using mthread::PthreadCond;

TEST(PthreadCond, TimedWaitReturnsAtOnceWhenThePredicateHoldsAndFailsAfterTheDeadline) {
    PthreadCond monitor;
    PthreadCond::Guard guard(monitor);
    int calls = 0;
    EXPECT_TRUE(monitor.WaitForCondition(0, [&] { return ++calls > 0; }));
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(monitor.WaitForCondition(60000, [] { return true; }));
    EXPECT_FALSE(monitor.WaitForCondition(0, [] { return false; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(monitor.WaitForCondition(50, [] { return false; }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(49));
    EXPECT_LT(elapsed, std::chrono::milliseconds(5000));
}

// The waiter holds the monitor after a wait during which another owner took the monitor
// and gave it back (clearing the flag), so it may signal in turn. The partner can take
// the monitor only once the waiter waits, which fixes the order.
TEST(PthreadCond, WaiterHoldsTheMonitorAfterAnotherOwnerReleasedIt) {
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed wait" : "untimed wait");
        PthreadCond monitor;
        bool ready = false;
        PthreadCond::Guard guard(monitor);
        std::thread partner([&] {
            PthreadCond::Guard partnerGuard(monitor);
            ready = true;
            monitor.Signal();
        });
        if (timed) {
            EXPECT_TRUE(monitor.WaitForCondition(20000, [&] { return ready; }));
        } else {
            monitor.WaitForCondition([&] { return ready; });
        }
        monitor.Signal();  // aborts if the partner's release left the flag cleared
        partner.join();    // the partner is done with the monitor
    }
}

TEST(PthreadCondDeathTest, SignalOrWaitWithoutTheMonitorAborts) {
    const std::function<void(PthreadCond&)> misuses[] = {
        [](PthreadCond& monitor) { monitor.Signal(); },
        [](PthreadCond& monitor) { monitor.WaitForCondition([] { return true; }); },
        [](PthreadCond& monitor) { monitor.WaitForCondition(10, [] { return true; }); },
        [](PthreadCond& monitor) {
            monitor.Lock();
            monitor.Unlock();
            monitor.Signal();
        }};
    for (const auto& misuse : misuses) {
        EXPECT_DEATH(
            {
                PthreadCond monitor;
                misuse(monitor);
            },
            "gnu/internal/PthreadCond:[0-9]+: .*m_bIsLocked");
    }
}
