// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "qv/zil/osdep/testing/FailAfter.h"

TEST(MthreadEvent, OneSetLetsOneWaitThrough) {
    mthread::Event event;
    // A fresh event is clear, so a poll fails, and one Set lets exactly one poll through before
    // the event is clear again.
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));

    event.Set();
    event.Set();  // not counted
    // Two Sets given before any Wait still release a single poll, so the second poll fails.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(50));
    // The 49 ms bound leaves one millisecond of clock granularity below the 50 ms time-out.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(49));

    event.Set();
    EXPECT_TRUE(event.Wait(mthread::Event::kInfinite));
    EXPECT_FALSE(event.Wait(0));
}

// Two threads hand a turn back and forth; a lost wake-up shows as a failed wait.
TEST(MthreadEvent, PingPongLosesNoWakeUp) {
    const qv::testing::FailAfter guard(std::chrono::seconds(20));
    constexpr int kRounds = 3000;
    mthread::Event ping;
    mthread::Event pong;
    bool partnerWoken = true;
    std::thread partner([&] {
        // The loop stops at the first failed wait, and partnerWoken keeps that false for the check
        // after the join.
        for (int i = 0; i < kRounds && (partnerWoken = ping.Wait(10000)); ++i) {
            pong.Set();
        }
    });
    bool woken = true;
    for (int i = 0; i < kRounds && woken; ++i) {
        ping.Set();
        // Alternating time-outs exercise both the timed and the untimed wait path.
        woken = (i % 2 == 0) ? pong.Wait(10000) : pong.Wait(mthread::Event::kInfinite);
    }
    partner.join();
    EXPECT_TRUE(partnerWoken);
    EXPECT_TRUE(woken);
    // After equal numbers of Sets and successful Waits, neither event may be left set.
    EXPECT_FALSE(ping.Wait(0));
    EXPECT_FALSE(pong.Wait(0));
}
