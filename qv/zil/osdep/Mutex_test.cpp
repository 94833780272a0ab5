// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/Mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "qv/zil/osdep/Event.h"
#include "qv/zil/osdep/testing/FailAfter.h"
#include "qv/zil/osdep/testing/RealTimeKernelFile.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

using qv::zil::osdep::Event;
using qv::zil::osdep::Mutex;

TEST(Mutex, RecursiveOwnerMustUnlockAsOftenAndOthersCannotUnlock) {
    const qv::testing::FailAfter guard(std::chrono::seconds(20));
    Mutex mutex;
    EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    // Unlock returns before pthread_mutex_unlock because no thread is recorded as owner.
    mutex.Unlock();  // not held by anyone: ignored
    mutex.Lock();
    // The recursive mutex now has count 2 and this thread as owner.
    mutex.Lock();
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());

    Event unlocked;
    Event acquired;
    std::thread other([&] {
        EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
        // The owner is the main thread, so both unlocks return early and the count stays 2.
        mutex.Unlock();  // a non-owner's unlock changes nothing
        mutex.Unlock();
        unlocked.Set();
        // This blocks until the main thread has released both levels.
        mutex.Lock();
        acquired.Set();
        EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
        mutex.Unlock();
        EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    });
    EXPECT_TRUE(unlocked.Wait(5000));
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    // The count drops from 2 to 1, so the owner stays recorded and the mutex stays held.
    mutex.Unlock();
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    // Still held once: the other thread must not get it (it would within microseconds).
    EXPECT_FALSE(acquired.Wait(300));
    // The count reaches 0, the owner is cleared, and the other thread can now acquire it.
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    // Joining first guarantees that the other thread has unlocked before the relock below.
    other.join();
    mutex.Lock();  // free again
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    mutex.Unlock();
}

TEST(Mutex, PriorityInheritanceOnlyOnARealTimeKernel) {
    for (const bool realTime : {true, false}) {
        std::unique_ptr<Mutex> mutex;
        {
            // The setting is read only while the mutex is constructed, so the file exists just for
            // that scope. The protocol chosen then is the one probed afterwards.
            const qv::testing::RealTimeKernelFile file(realTime ? "1" : "0");
            mutex.reset(new Mutex);
        }
        int holderPrio = 0;
        if (qv::testing::ProbeInheritance([&] { mutex->Lock(); }, [&] { mutex->Unlock(); },
                                          realTime,
                                          &holderPrio) == qv::testing::Inheritance::NotPermitted) {
            // Without permission to use SCHED_FIFO, priorities cannot be measured, so the test is
            // skipped rather than failed.
            GTEST_SKIP() << "SCHED_FIFO is not permitted here";
        }
        // The test expects the holder's priority to be 20 when inheritance was set at
        // construction, and 10 when it was not.
        EXPECT_EQ(qv::testing::FifoProc(realTime ? 20 : 10), holderPrio) << realTime;
    }
}
