// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "qv/zil/osdep/Event.h"
#include "qv/zil/osdep/testing/FailAfter.h"
#include "qv/zil/osdep/testing/RealTimeKernelFile.h"
#include "qv/zil/osdep/testing/RunThreads.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

using qv::zil::osdep::Event;
using qv::zil::osdep::Mutex;

TEST(Mutex, RecursiveOwnerMustUnlockAsOftenAndOthersCannotUnlock) {
    const qv::testing::FailAfter guard(std::chrono::seconds(20));
    Mutex mutex;
    EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    mutex.Unlock();  // not held by anyone: ignored
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());

    Event acquired;
    std::thread other([&] {
        EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
        mutex.Unlock();  // a non-owner's unlock changes nothing
        mutex.Unlock();
        mutex.Lock();
        acquired.Set();
        EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
        mutex.Unlock();
        EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    });
    mutex.Unlock();
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    // Still held once: the other thread must not get it (it would within microseconds).
    EXPECT_FALSE(acquired.Wait(300));
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    other.join();
    mutex.Lock();  // free again
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    mutex.Unlock();
}

TEST(Mutex, ContendedNestedLockingKeepsCountsExact) {
    constexpr int kThreads = 8;
    constexpr int kIterations = 5000;
    Mutex mutex;
    long counter = 0;
    std::atomic<int> ownershipErrors{0};
    qv::testing::RunThreads(kThreads, [&](int) {
        for (int i = 0; i < kIterations; ++i) {
            Mutex::ScopedLock outer(mutex);
            {
                Mutex::ScopedLock inner(mutex);
                ++counter;
            }
            if (!mutex.IsOwnedByCurrentThread()) {
                ownershipErrors += 1;
            }
        }
        if (mutex.IsOwnedByCurrentThread()) {
            ownershipErrors += 1;
        }
    });
    EXPECT_EQ(static_cast<long>(kThreads) * kIterations, counter);
    EXPECT_EQ(0, ownershipErrors.load());
}

namespace {
// Builds a Mutex while the real-time check reads a file holding `content`.
std::unique_ptr<Mutex> MutexOnKernel(const char* content) {
    const qv::testing::RealTimeKernelFile file(content);
    return std::unique_ptr<Mutex>(new Mutex);
}
}  // namespace

TEST(Mutex, PriorityInheritanceOnlyOnARealTimeKernel) {
    std::unique_ptr<Mutex> realTime = MutexOnKernel("1");
    int holderPrio = 0;
    auto outcome = qv::testing::ProbeInheritance([&] { realTime->Lock(); },
                                                 [&] { realTime->Unlock(); }, true, &holderPrio);
    if (outcome == qv::testing::Inheritance::NotPermitted) {
        GTEST_SKIP() << "SCHED_FIFO is not permitted here";
    }
    EXPECT_EQ(qv::testing::FifoProc(20), holderPrio);

    std::unique_ptr<Mutex> ordinary = MutexOnKernel("0");
    outcome = qv::testing::ProbeInheritance([&] { ordinary->Lock(); }, [&] { ordinary->Unlock(); },
                                            false, &holderPrio);
    EXPECT_EQ(qv::testing::FifoProc(10), holderPrio);
}
