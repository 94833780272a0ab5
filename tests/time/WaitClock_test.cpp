// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Timed waits with the wall clock after 2038 and stepped during a wait: the waits on the
// monotonic clock keep their time-outs across any step; the mthread primitives, whose
// deadlines are on the wall clock, keep theirs while the clock is not set.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "basic_thread/gnu/sync_objects.h"
#include "qv/zil/osdep/Event.h"
#include "qv/zil/osdep/MonotonicClock.h"
#include "tests/time/ShiftedClock.h"

namespace qv {
namespace timetest {
namespace {

// ExpectFullWait accepts a wait of 500 up to 5000 ms; a one-year step forward would end a
// wall-clock deadline at once, and a step back would stretch it by a year, so both fall outside
// that range.
constexpr uint32_t kWaitMs = 500;

// Elapsed times come from the monotonic clock, so a step of the wall clock does not enter them.
uint64_t NowMs() { return zil::osdep::MonotonicClock().Now(1000000); }

void ExpectFullWait(uint64_t startMs, const std::string& what) {
    const uint64_t elapsed = NowMs() - startMs;
    EXPECT_GE(elapsed, kWaitMs) << what;
    EXPECT_LT(elapsed, 10 * kWaitMs) << what;
}

// gettimeofday, clock_gettime and time are each checked because on 32-bit ARM the shim replaces
// each one as a separate function.
TEST(WallClock, EveryReadingShowsTheShiftedDate) {
    const std::string why = ShiftedClock::Check();
    ASSERT_TRUE(why.empty()) << why;
    timeval now{};
    ASSERT_EQ(gettimeofday(&now, nullptr), 0) << std::strerror(errno);
    EXPECT_GE(int64_t(now.tv_sec), ShiftedClock::ShiftedTo());
    timespec exact{};
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &exact), 0) << std::strerror(errno);
    EXPECT_GE(int64_t(exact.tv_sec), ShiftedClock::ShiftedTo());
    const time_t seconds = time(nullptr);
    EXPECT_GE(int64_t(seconds), ShiftedClock::ShiftedTo());
    tm calendar{};
    ASSERT_NE(gmtime_r(&seconds, &calendar), nullptr);
    // tm_year counts years since 1900, so the calendar year must be 2039 or later.
    EXPECT_GE(calendar.tm_year + 1900, 2039);
}

TEST(MonotonicWaits, KeepTheirTimeOutsAfter2038AndAcrossSteps) {
    const std::string why = ShiftedClock::Check();
    ASSERT_TRUE(why.empty()) << why;
    // Step 0 gives the baseline; the other two steps move the wall clock a year forward and a year
    // back.
    for (const int64_t step : {int64_t(0), ShiftedClock::kYear, -ShiftedClock::kYear}) {
        zil::osdep::Event never;
        zil::osdep::Event stepped(true);
        std::thread stepper([&] {
            // The stepper steps after 250 ms, halfway through the 500 ms wait below, unless
            // stepped was set first.
            if (step != 0 && !stepped.Wait(kWaitMs / 2)) {
                ShiftedClock::Step(step);
            }
        });
        const uint64_t start = NowMs();
        EXPECT_FALSE(never.Wait(kWaitMs));
        ExpectFullWait(start, "event wait, step of " + std::to_string(step) + " s");
        // Setting stepped releases the stepper's wait, and the join comes before the step back, so
        // the two steps never overlap.
        stepped.Set();
        stepper.join();
        // Stepping back restores the offset, so the next step and later tests start from the
        // shifted date.
        if (step != 0) {
            ShiftedClock::Step(-step);
        }
    }
}

TEST(WallClockWaits, MthreadTimeOutsHoldAfter2038) {
    const std::string why = ShiftedClock::Check();
    ASSERT_TRUE(why.empty()) << why;
    // The wall clock is not stepped here: these deadlines are on the wall clock, so only the
    // shifted date itself is tested.
    mthread::Event event;
    uint64_t start = NowMs();
    EXPECT_FALSE(event.Wait(kWaitMs));
    ExpectFullWait(start, "mthread event");

    mthread::Semaphore semaphore(1);
    // Lock(0) takes the only count without waiting, so the next Lock finds none and must run its
    // full time-out.
    ASSERT_TRUE(semaphore.Lock(0));
    start = NowMs();
    EXPECT_FALSE(semaphore.Lock(kWaitMs));
    ExpectFullWait(start, "mthread semaphore");
    semaphore.Unlock();
}

}  // namespace
}  // namespace timetest
}  // namespace qv
