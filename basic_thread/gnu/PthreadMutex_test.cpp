// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/PthreadMutex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

#include "basic_thread/gnu/sync_objects.h"
#include "qv/zil/Exception.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

namespace {

// pthread_mutex_trylock from a thread that is not the caller.
int TryLockElsewhere(mthread::PthreadMutex& mutex) {
    return std::async(std::launch::async,
                      [&mutex] {
                          const int result = pthread_mutex_trylock(mutex.NativeHandle());
                          if (result == 0) {
                              pthread_mutex_unlock(mutex.NativeHandle());
                          }
                          return result;
                      })
        .get();
}

}  // namespace

TEST(PthreadMutex, RejectedTypeThrowsAPthreadErrorThatIsNotAFoundationException) {
    try {
        mthread::PthreadMutex mutex(12345);
        FAIL() << "an unknown mutex type was accepted";
    } catch (const mthread::PthreadError& error) {
        EXPECT_STREQ("PthreadError: Unable to set mutex type.", error.what());
        EXPECT_EQ(nullptr, dynamic_cast<const qv::zil::exception::Exception*>(
                               static_cast<const std::exception*>(&error)));
    }
}

// The owner of a critical section locks it again and must unlock it as often; a scoped
// lock released early does not unlock again at the end of its scope.
TEST(CriticalSection, OwnerLocksAgainAndScopedLockUnlocksOnce) {
    mthread::CriticalSection section;
    section.Lock();
    section.Lock();
    EXPECT_EQ(EBUSY, TryLockElsewhere(section));
    section.Unlock();
    EXPECT_EQ(EBUSY, TryLockElsewhere(section));
    section.Unlock();
    EXPECT_EQ(0, TryLockElsewhere(section));
    {
        mthread::ScopedLock lock(section);
        EXPECT_EQ(EBUSY, TryLockElsewhere(section));
        lock.Release();
        EXPECT_EQ(0, TryLockElsewhere(section));
        lock.Release();  // a second release does nothing
        section.Lock();  // taken again by hand: the scope's end must not release it
    }
    EXPECT_EQ(EBUSY, TryLockElsewhere(section));
    section.Unlock();
    { mthread::ScopedLock lock(section); }
    EXPECT_EQ(0, TryLockElsewhere(section));
}

TEST(PthreadMutex, HolderInheritsThePriorityOfAWaiter) {
    for (const int type : {PTHREAD_MUTEX_NORMAL, PTHREAD_MUTEX_RECURSIVE}) {
        mthread::PthreadMutex mutex(type);
        int holderPrio = 0;
        const auto outcome = qv::testing::ProbeInheritance(
            [&] { mutex.Lock(); }, [&] { mutex.Unlock(); }, true, &holderPrio);
        if (outcome == qv::testing::Inheritance::NotPermitted) {
            GTEST_SKIP() << "SCHED_FIFO is not permitted here";
        }
        EXPECT_EQ(qv::testing::FifoProc(20), holderPrio) << "mutex type " << type;
    }
}
