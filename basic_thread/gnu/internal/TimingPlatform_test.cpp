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

TEST(TimingPlatform, AddsMillisecondsAndCarriesIntoSeconds) {
    const struct {
        time_t seconds;
        suseconds_t microseconds;
        uint32_t timeoutMs;
        time_t deadlineSeconds;
        long deadlineNanoseconds;
    } rows[] = {{10, 999999, 1999, 12, 998999000L},
                {10, 999999, 999, 11, 998999000L},  // largest sum of both parts
                {10, 0, 1000, 11, 0L},              // exactly one second, no carry
                {10, 1000, 999, 11, 0L},            // parts summing to exactly one second
                {7, 1, 0, 7, 1000L},
                {0, 0, 0xFFFFFFFE, 4294967, 294000000L}};  // the largest finite time-out
    for (const auto& row : rows) {
        SCOPED_TRACE(row.timeoutMs);
        const timespec d = Deadline(row.seconds, row.microseconds, row.timeoutMs);
        EXPECT_EQ(row.deadlineSeconds, d.tv_sec);
        EXPECT_EQ(row.deadlineNanoseconds, d.tv_nsec);
    }
}

TEST(TimingPlatform, DeadlineFromTheRealTimeClock) {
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
    EXPECT_LT(deadline.tv_nsec, 1000000000L);
}

TEST(TimingPlatformDeathTest, NullDeadlineAborts) {
    EXPECT_DEATH(TimingPlatform::CalculateTimeout(nullptr, 5),
                 "gnu/internal/TimingPlatform:[0-9]+: .*timeout != __null");
}
