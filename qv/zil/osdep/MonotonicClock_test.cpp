// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/MonotonicClock.h"

#include <gtest/gtest.h>

#include <ctime>

using qv::zil::osdep::MonotonicClock;

// The product is formed in 96 bits: none of these fits in 64.
TEST(MonotonicClock, ProductDoesNotOverflowSixtyFourBits) {
    constexpr uint64_t kMax = 0xFFFFFFFFFFFFFFFFu;
    // kMax times 10^9 needs about 94 bits, yet the quotient is kMax again.
    EXPECT_EQ(kMax, MonotonicClock::MulDiv96(kMax, 1000000000u, 1000000000u));
    // A factor of 1000 over 10^9 divides by 10^6.
    EXPECT_EQ(kMax / 1000000u, MonotonicClock::MulDiv96(kMax, 1000u, 1000000000u));
    EXPECT_EQ(kMax / 100u, MonotonicClock::MulDiv96(kMax, 10000000u, 1000000000u));
    // 2^63 times 10^7 is near 2^86, far past 64 bits.
    EXPECT_EQ((uint64_t{1} << 63) / 100u,
              MonotonicClock::MulDiv96(uint64_t{1} << 63, 10000000u, 1000000000u));
    // The quotient truncates, so one nanosecond short of a second gives 0 and a full second gives
    // 1.
    EXPECT_EQ(0u, MonotonicClock::MulDiv96(999999999u, 1u, 1000000000u));
    EXPECT_EQ(1u, MonotonicClock::MulDiv96(1000000000u, 1u, 1000000000u));
}

TEST(MonotonicClock, UnitsAgreeWithTheClock) {
    const MonotonicClock clock;
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    // The readings are taken in this order so that each later reading, converted, is at least the
    // earlier one.
    const uint64_t seconds = clock.Now(1000000000u);
    const uint64_t nanoseconds = clock.Now(1u);
    const uint64_t milliseconds = clock.Now(1000000u);
    const uint64_t ticks = clock.Now(100u);
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);

    EXPECT_GE(seconds, static_cast<uint64_t>(before.tv_sec));
    EXPECT_LE(seconds, nanoseconds / 1000000000u);
    EXPECT_LE(nanoseconds / 1000000u, milliseconds);
    // Ticks of 100 ns read after milliseconds are at least milliseconds times 10000. One
    // millisecond of slack is allowed.
    EXPECT_LE(milliseconds * 10000u, ticks + 10000u);
    EXPECT_LE(milliseconds, static_cast<uint64_t>(after.tv_sec) * 1000u + after.tv_nsec / 1000000);
    // A unit of 0 answers 0 rather than dividing by zero.
    EXPECT_EQ(0u, clock.Now(0u));
}
