// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/internal/TimingPlatform.h"

#include <gtest/gtest.h>

using mthread::TimingPlatform;

namespace {
timespec Deadline(time_t seconds, suseconds_t microseconds, uint32_t timeoutMs) {
    timeval now{};
    now.tv_sec = seconds;
    now.tv_usec = microseconds;
    timespec deadline{};
    TimingPlatform::CalculateTimeout(&deadline, timeoutMs, now);
    return deadline;
}
}  // namespace

// Microseconds become nanoseconds before the carry (the carry itself: Deadline_test), and
// the deadline without a given `now` starts from the real-time clock.
TEST(TimingPlatform, DeadlineIsNowOnTheRealTimeClockPlusTheTimeOut) {
    const timespec given = Deadline(10, 999999, 1999);
    EXPECT_EQ(12, given.tv_sec);
    EXPECT_EQ(998999000L, given.tv_nsec);

    timeval before{};
    gettimeofday(&before, nullptr);
    timespec deadline{};
    TimingPlatform::CalculateTimeout(&deadline, 2500);
    timeval after{};
    gettimeofday(&after, nullptr);
    const long long lowest =
        (before.tv_sec + 2) * 1000000000LL + before.tv_usec * 1000LL + 500000000LL;
    const long long highest =
        (after.tv_sec + 2) * 1000000000LL + after.tv_usec * 1000LL + 500000000LL;
    const long long got = deadline.tv_sec * 1000000000LL + deadline.tv_nsec;
    EXPECT_GE(got, lowest);
    EXPECT_LE(got, highest);
}

TEST(TimingPlatformDeathTest, NullDeadlineAborts) {
    EXPECT_DEATH(TimingPlatform::CalculateTimeout(nullptr, 5),
                 "gnu/internal/TimingPlatform:[0-9]+: .*timeout != __null");
}
