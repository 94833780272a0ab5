// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "qv/zil/osdep/MonotonicClock.h"
#include "qv/zil/osdep/testing/RunThreads.h"

using qv::zil::osdep::Event;

TEST(Event, ManualStaysSetAndAutomaticLetsOneWaitThrough) {
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual reset" : "automatic reset");
        Event initiallySet(manual, true);
        EXPECT_TRUE(initiallySet.TryWait());
        EXPECT_EQ(manual, initiallySet.TryWait());

        Event event(manual);
        EXPECT_FALSE(event.Wait(0));
        const std::function<bool()> waits[] = {
            [&] { return event.Wait(0); }, [&] { return event.TryWait(); },
            [&] { return event.Wait(10); }, [&] { return event.Wait(Event::kInfinite); },
            [&] { return event.Wait(), true; }};
        for (const auto& wait : waits) {
            event.Set();
            event.Set();  // not counted
            EXPECT_TRUE(wait());
            EXPECT_EQ(manual, event.TryWait());
        }
        event.Set();
        event.Reset();
        EXPECT_FALSE(event.TryWait());
        EXPECT_FALSE(event.Wait(20));
    }
}

TEST(Event, TimedWaitOnAClearEventLastsItsTimeOnTheMonotonicClock) {
    Event event;
    const qv::zil::osdep::MonotonicClock clock;
    const uint64_t start = clock.Now(1000000);
    EXPECT_FALSE(event.Wait(1500));
    const uint64_t elapsed = clock.Now(1000000) - start;
    EXPECT_GE(elapsed, 1500u);
    EXPECT_LT(elapsed, 15000u);
}

TEST(Event, ManualSetReleasesEveryWaiter) {
    constexpr int kWaiters = 6;
    Event event(true);
    std::atomic<int> released{0};
    qv::testing::RunThreads(
        kWaiters,
        [&](int w) {
            if (w % 2 == 0 ? event.Wait(20000) : (event.Wait(), true)) {
                released += 1;
            }
        },
        [&] { event.Set(); });
    EXPECT_EQ(kWaiters, released.load());
}

// Two threads hand a turn back and forth; a lost wake-up shows as a failed wait.
TEST(Event, PingPongLosesNoWakeUp) {
    constexpr int kRounds = 3000;
    Event ping;
    Event pong;
    std::atomic<int> failures{0};
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!ping.Wait(10000)) {
                failures += 1;
                return;
            }
            pong.Set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ping.Set();
        if (!(i % 2 == 0 ? pong.Wait(10000) : (pong.Wait(), true))) {
            failures += 1;
            break;
        }
    }
    partner.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_FALSE(ping.TryWait());
    EXPECT_FALSE(pong.TryWait());
}
