// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/RealTimeKernel.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qv/zil/osdep/MonotonicClock.h"
#include "qv/zil/osdep/testing/RealTimeKernelFile.h"
#include "qv/zil/osdep/testing/RunThreads.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

using qv::zil::osdep::IsRealTimeKernel;
using qv::zil::osdep::internal::ResetRealTimeKernelCheck;

namespace {

// Counts SIGUSR1 deliveries; it is atomic because the handler runs on the sleeper thread while the
// test thread reads the count.
std::atomic<int> g_interruptions{0};
void CountInterruption(int) { g_interruptions += 1; }

}  // namespace

TEST(RealTimeKernel, FirstByteOneMarksARealTimeKernelAndIsReadOnce) {
    qv::testing::RealTimeKernelFile file;
    // Only the first byte counts: "10" and "1\n" mean real-time, while " 1", a leading NUL byte
    // and an empty file do not. For an empty file, read returns 0 bytes, so got is not 1.
    const std::pair<std::string, bool> rows[] = {{"1", true},
                                                 {"1\n", true},
                                                 {"10", true},
                                                 {"", false},
                                                 {"0\n", false},
                                                 {" 1", false},
                                                 {std::string(1, '\0') + "1", false}};
    for (const auto& row : rows) {
        file.Use(row.first);
        EXPECT_EQ(row.second, IsRealTimeKernel()) << ::testing::PrintToString(row.first);
    }
    // The missing path fails at open; /tmp is a directory, which opens read-only on Linux, but
    // read then fails, so got is not 1 either.
    for (const char* unreadable : {"/nonexistent/qv/realtime", "/tmp"}) {
        ResetRealTimeKernelCheck(unreadable);
        EXPECT_FALSE(IsRealTimeKernel()) << unreadable;
    }

    file.Use("1");
    EXPECT_TRUE(IsRealTimeKernel());
    file.Write("0");  // the answer is kept for the process
    EXPECT_TRUE(IsRealTimeKernel());
}

TEST(RealTimeKernel, ConcurrentFirstCallersAllGetTheAnswer) {
    qv::testing::RealTimeKernelFile file;
    for (const char* content : {"1", "0"}) {
        file.Use(content);
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::atomic<int> agreeing{0};
        qv::testing::RunThreads(kThreads, [&](int) {
            // Every thread spins until all eight are ready, so their first IsRealTimeKernel calls
            // race for the spin lock. Each must get the same answer, whether it read the file
            // itself or waited.
            ready += 1;
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            agreeing += IsRealTimeKernel() == (content[0] == '1') ? 1 : 0;
        });
        EXPECT_EQ(kThreads, agreeing.load()) << content;
    }
}

TEST(RealTimeKernelSleep, SleepsItsWholeTimeThroughSignalHandlers) {
    const qv::zil::osdep::MonotonicClock clock;
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = &CountInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the sleep sees EINTR
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
    g_interruptions = 0;

    // The promise hands the sleeper's thread id to the test thread, which needs it to see when the
    // sleeper is asleep before sending a signal.
    std::promise<pid_t> sleeping;
    std::atomic<uint64_t> slept{0};
    std::thread sleeper([&] {
        sleeping.set_value(qv::testing::CurrentTid());
        const uint64_t begin = clock.Now(1000000u);
        qv::zil::osdep::internal::SleepMilliseconds(300);
        slept = clock.Now(1000000u) - begin;
    });
    const pid_t tid = sleeping.get_future().get();
    // Up to three signals are sent, each only while slept is still 0, so none lands after the
    // sleeper has finished and recorded its time.
    for (int i = 0; i < 3 && slept.load() == 0; ++i) {
        if (qv::testing::WaitUntilSleeping(tid, std::chrono::milliseconds(1000)) &&
            slept.load() == 0) {
            pthread_kill(sleeper.native_handle(), SIGUSR1);
        }
    }
    sleeper.join();
    // The previous SIGUSR1 handler is restored before the checks, so a failing expectation leaves
    // no test handler installed.
    sigaction(SIGUSR1, &previous, nullptr);
    // The sleep lasts at least the full 300 although signals interrupted it, because
    // SleepMilliseconds resumes with the time that was left.
    EXPECT_GE(slept.load(), 300u);
    EXPECT_LT(slept.load(), 3000u);
    // At least one signal must have arrived; otherwise the EINTR path was never taken.
    EXPECT_GE(g_interruptions.load(), 1);
}
