// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/Deadline.h"

#include <gtest/gtest.h>

using qv::zil::osdep::Deadline;

// The carry into the seconds, at and around one whole second of nanoseconds.
TEST(Deadline, CarriesNanosecondsIntoSeconds) {
    const struct {
        long startNs;
        uint32_t ms;
        time_t seconds;
        long ns;
    } rows[] = {
        {0, 0, 100, 0},
        {0, 1500, 101, 500000000L},
        {999000000L, 1, 101, 0},
        {999999999L, 1, 101, 999999L},
        {500000000L, 499, 100, 999000000L},
        {0, 4294967295u, 4295067, 295000000L},
    };
    for (const auto& row : rows) {
        timespec start{};
        start.tv_sec = 100;
        start.tv_nsec = row.startNs;
        const timespec sum = Deadline::After(start, row.ms);
        EXPECT_EQ(row.seconds, sum.tv_sec) << row.startNs << " + " << row.ms << " ms";
        EXPECT_EQ(row.ns, sum.tv_nsec) << row.startNs << " + " << row.ms << " ms";
    }
}
