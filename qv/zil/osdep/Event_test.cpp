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
#include "qv/zil/osdep/testing/FailAfter.h"
#include "qv/zil/osdep/testing/RunThreads.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

using qv::zil::osdep::Event;

// Each case runs for both modes; a second TryWait succeeds only on a manual event, because an
// automatic one was consumed by the first.
TEST(Event, ManualStaysSetAndAutomaticLetsOneWaitThrough) {
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual reset" : "automatic reset");
        Event initiallySet(manual, true);
        EXPECT_TRUE(initiallySet.TryWait());
        EXPECT_EQ(manual, initiallySet.TryWait());

        Event event(manual);
        EXPECT_FALSE(event.Wait(0));
        // Every form of waiting is tried in turn after two Sets; the second Set adds nothing, so
        // an automatic event is clear after one wait.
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
        // A Set undone by Reset leaves the event clear, so the timed wait runs out and reports
        // false.
        EXPECT_FALSE(event.Wait(20));
    }
}

TEST(Event, TimedWaitOnAClearEventLastsItsTimeOnTheMonotonicClock) {
    Event event;
    const qv::zil::osdep::MonotonicClock clock;
    const uint64_t start = clock.Now(1000000);
    EXPECT_FALSE(event.Wait(1500));
    const uint64_t elapsed = clock.Now(1000000) - start;
    // The wait must last at least the requested time, with a wide upper bound for a busy machine.
    EXPECT_GE(elapsed, 1500u);
    EXPECT_LT(elapsed, 15000u);
}

// Waiters that already sleep are all released by one Set of a manual event; between two
// threads handing a turn back and forth no wake-up is lost.
TEST(Event, SetWakesEveryWaiterOfAManualEventAndOneOfAnAutomatic) {
    const qv::testing::FailAfter guard(std::chrono::seconds(20));
    constexpr int kWaiters = 4;
    Event manual(true);
    std::atomic<int> released{0};
    std::vector<std::atomic<pid_t>> tids(kWaiters);
    qv::testing::RunThreads(
        kWaiters,
        [&](int w) {
            // The thread id is published before waiting, so the controlling thread can find this
            // waiter.
            tids[w] = qv::testing::CurrentTid();
            // Even waiters take the timed path with kInfinite and odd ones the plain Wait, so both
            // paths must be woken by the same Set.
            released += w % 2 == 0 ? manual.Wait(Event::kInfinite) : (manual.Wait(), true);
        },
        [&] {
            for (auto& tid : tids) {
                while (tid.load() == 0) {
                    std::this_thread::yield();
                }
                // Set comes only after every waiter is recorded and seen asleep, so one Set must
                // release threads that already block.
                qv::testing::WaitUntilSleeping(tid, std::chrono::milliseconds(2000));
            }
            manual.Set();
        });
    EXPECT_EQ(kWaiters, released.load());

    // Two automatic events pass a turn back and forth; a lost wake-up would leave one side waiting
    // for good.
    constexpr int kRounds = 3000;
    Event ping;
    Event pong;
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i) {
            ping.Wait();
            pong.Set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ping.Set();
        // Even rounds use a timed wait and odd rounds the plain one.
        EXPECT_TRUE(i % 2 == 0 ? pong.Wait(10000) : (pong.Wait(), true));
    }
    partner.join();
    // After the last round each Set has been consumed by exactly one Wait, so neither event may
    // still be signalled.
    EXPECT_FALSE(ping.TryWait());
    EXPECT_FALSE(pong.TryWait());
}
