// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "qv/zil/osdep/testing/FailAfter.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

using mthread::Semaphore;

TEST(Semaphore, StartsFullAndPollsWithoutWaiting) {
    Semaphore semaphore(2);
    // With two units the first two polls succeed and the third fails without waiting.
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(0));
    semaphore.Unlock();
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(0));

    const auto start = std::chrono::steady_clock::now();
    // On an empty semaphore a timed Lock fails after about 60 ms; the 6000 ms ceiling catches a
    // wait that ignored its time-out.
    EXPECT_FALSE(semaphore.Lock(60));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(59));
    EXPECT_LT(elapsed, std::chrono::milliseconds(6000));

    // Both held units go back, leaving the semaphore full again.
    semaphore.Unlock();
    semaphore.Unlock();
}

// A waiter that sleeps on an empty semaphore, with or without a time-out, gets the unit
// that is given back.
TEST(Semaphore, UnlockWakesASleepingWaiter) {
    const qv::testing::FailAfter guard(std::chrono::seconds(20));
    Semaphore semaphore(1);
    for (const uint32_t timeout : {Semaphore::kInfinite, 10000u}) {
        // The poll empties the single unit, so the waiter has to sleep.
        ASSERT_TRUE(semaphore.Lock(0));
        std::atomic<pid_t> tid{0};
        bool taken = false;
        std::thread waiter([&] {
            tid = qv::testing::CurrentTid();
            taken = semaphore.Lock(timeout);
        });
        // Spin until the waiter has published its thread id, which WaitUntilSleeping needs.
        while (tid.load() == 0) {
            std::this_thread::yield();
        }
        qv::testing::WaitUntilSleeping(tid, std::chrono::milliseconds(2000));
        // Unlocking only after the waiter sleeps tests the wake-up path rather than a unit found
        // free at once.
        semaphore.Unlock();
        waiter.join();
        EXPECT_TRUE(taken) << timeout;
        // This returns the unit the waiter took, so the next round can empty the semaphore again.
        semaphore.Unlock();
    }
}

TEST(SemaphoreDeathTest, MisuseAbortsWithTheFailedCheck) {
    // The expected text is the module label given by Semaphore.cpp, a line number and the checked
    // expression.
    EXPECT_DEATH(Semaphore(0), "gnu/sync_objects:[0-9]+: .*nInitCount > 0");
    EXPECT_DEATH(Semaphore(-1), "nInitCount > 0");
    // A semaphore of one starts full, so an Unlock without a Lock exceeds its maximum.
    EXPECT_DEATH(Semaphore(1).Unlock(),
                 "gnu/sync_objects:[0-9]+: .*m_pImpl->m_nSemCount <= m_pImpl->m_nMaxCount");
}
