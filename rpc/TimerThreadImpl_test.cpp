// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/TimerThreadImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "qv/zil/osdep/Event.h"

namespace qv::portableRegistry::rpc {
namespace {

using Handler = std::function<void(const boost::system::error_code&)>;
using Watchdog = IPCClient::TimerThreadImpl<Handler>;
using Clock = std::chrono::steady_clock;

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// A cancelled watch never runs out, even when its Cancel comes before the thread has woken
// up for it: after 500 watches each cancelled at once, nothing runs out within ten times the
// time-out; the one watch left uncancelled then runs out, once.
TEST(TimerThreadImpl, OnlyAnUncancelledWatchRunsOut) {
    std::atomic<int> deadlines{0};
    zil::osdep::Event passed;  // automatic reset
    Watchdog watchdog(
        [&](const boost::system::error_code& error) {
            if (!error) {
                ++deadlines;
                passed.Set();
            }
        },
        50);
    watchdog.Start();
    for (int i = 0; i < 500; ++i) {
        watchdog.Arm();
        watchdog.Cancel();
    }
    EXPECT_FALSE(passed.Wait(500)) << "a cancelled watch ran out";
    watchdog.Arm();
    ASSERT_TRUE(passed.Wait(10000));
    watchdog.Cancel();
    watchdog.Stop();
    watchdog.Join();
    EXPECT_EQ(deadlines.load(), 1);
}

// Whole milliseconds of rounding must not shorten a watch, nor may a deadline of an earlier
// watch end a later one: every watch, armed at any point of a millisecond, gets its full
// time-out from its own Arm.
TEST(TimerThreadImpl, ADeadlineNeverPassesBeforeItsTime) {
    std::atomic<int64_t> firedAtUs{0};
    zil::osdep::Event passed;
    Watchdog watchdog(
        [&](const boost::system::error_code& error) {
            if (!error) {
                firedAtUs = NowUs();
                passed.Set();
            }
        },
        3);
    watchdog.Start();
    for (int i = 0; i < 40; ++i) {
        const int64_t armedUs = NowUs();
        watchdog.Arm();
        ASSERT_TRUE(passed.Wait(10000));
        EXPECT_GE(firedAtUs.load() - armedUs, 3000) << "watch " << i;
    }
    watchdog.Stop();
    watchdog.Join();
}

TEST(TimerThreadImpl, AThrowingHandlerEndsOnlyTheWatchdogThread) {
    zil::osdep::Event called(true);
    Watchdog watchdog(
        [&](const boost::system::error_code& error) {
            if (!error) {
                called.Set();
                throw std::runtime_error("handler failed");
            }
        },
        20);
    watchdog.Start();
    watchdog.Arm();
    ASSERT_TRUE(called.Wait(10000));
    // The thread has ended; Arm, Cancel, Stop and Join still return.
    watchdog.Cancel();
    watchdog.Arm();
    watchdog.Stop();
    watchdog.Join();
}

}  // namespace
}  // namespace qv::portableRegistry::rpc
