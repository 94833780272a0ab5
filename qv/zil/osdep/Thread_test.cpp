// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "qv/zil/Exceptions.h"
#include "qv/zil/osdep/Event.h"
#include "qv/zil/osdep/PosixError.h"
#include "qv/zil/osdep/testing/FailAfter.h"
#include "qv/zil/osdep/testing/RealTimeKernelFile.h"
#include "qv/zil/osdep/testing/SchedulingProbe.h"

using qv::zil::osdep::Event;
using qv::zil::osdep::PosixError;
using qv::zil::osdep::Thread;

namespace {

// Runs a given body; joins before the base part goes, as derived classes must.
class BodyThread : public Thread {
public:
    explicit BodyThread(std::function<void()> body) : m_body(std::move(body)) {}
    ~BodyThread() override { Join(); }

private:
    void* Run() override {
        m_body();
        return nullptr;
    }
    std::function<void()> m_body;
};

// The stack size pthreads report for the calling thread.
void* ReportStackSize(void* size) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, static_cast<size_t*>(size));
        pthread_attr_destroy(&attributes);
    }
    return nullptr;
}

// The stack of a Thread started with `stackSize`, or (plain) of a pthread with that size
// requested (0: the default), so that sanitizers' own adjustments cancel out.
size_t StackSize(uint32_t stackSize, bool plain = false) {
    size_t size = 0;
    if (!plain) {
        BodyThread thread([&] { ReportStackSize(&size); });
        thread.Start(stackSize);
        return thread.Join(), size;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0) {
        pthread_attr_setstacksize(&attributes, stackSize);
    }
    pthread_t handle;
    pthread_create(&handle, &attributes, &ReportStackSize, &size);
    pthread_join(handle, nullptr);
    pthread_attr_destroy(&attributes);
    return size;
}

}  // namespace

// Names are cut to "first6...last6" and blanks replaced; the run sees every signal blocked
// and itself as the current thread.
TEST(Thread, RunsNamedWithEverySignalBlockedAndKnowsItself) {
    const std::pair<const char*, const char*> names[] = {
        {"abcdefghijklmnop", "abcdef...klmnop"},
        {"abcdefghijklmno", "abcdefghijklmno"},
        {"timer thread", "timer_thread"},
        {"my worker thread number one", "my_wor...er_one"},
        {" ", "_"}};
    for (const auto& row : names) {
        char name[17] = {};
        sigset_t mask;
        sigemptyset(&mask);
        bool isCurrent = false;
        BodyThread thread([&] {
            prctl(PR_GET_NAME, name, 0, 0, 0);
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            isCurrent = thread.IsCurrentThread();
        });
        thread.Start(row.first);
        thread.Join();
        EXPECT_EQ(std::string(row.second), name) << row.first;
        EXPECT_TRUE(isCurrent);
        EXPECT_FALSE(thread.IsCurrentThread());
        for (int signal = 1; signal < 32; ++signal) {
            EXPECT_TRUE(signal == SIGKILL || signal == SIGSTOP || sigismember(&mask, signal) == 1)
                << "signal " << signal;
        }
    }
}

TEST(Thread, StackSizeFollowsTheRealTimeKernelAndTheRequest) {
    const size_t defaultStack = StackSize(0, true);
    const size_t realTimeStack = StackSize(Thread::kRealTimeStackSize, true);
    ASSERT_NE(defaultStack, realTimeStack);
    qv::testing::RealTimeKernelFile file("1\n");
    EXPECT_EQ(realTimeStack, StackSize(0));
    file.Use("0");
    EXPECT_EQ(defaultStack, StackSize(0));
    // A requested size gets the guard area on top.
    pthread_attr_t attributes;
    size_t guard = 0;
    pthread_attr_init(&attributes);
    pthread_attr_getguardsize(&attributes, &guard);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(StackSize((1 << 20) + guard, true), StackSize(1 << 20));
}

// A refused stack throws with the error of the call and leaves the object startable; a
// run that throws ends its thread only.
TEST(Thread, FailuresEndNothingButTheirOwnStartOrRun) {
    std::atomic<int> runs{0};
    BodyThread thread([&] {
        if (++runs == 1) {
            throw std::runtime_error("run failed");
        }
        throw 42;
    });
    try {
        thread.Start("tiny", 1);
        FAIL() << "a 1-byte stack was accepted";
    } catch (const PosixError& error) {
        EXPECT_EQ(EINVAL, error.GetNativeError());
        EXPECT_STREQ(std::strerror(EINVAL), error.what());
        EXPECT_STREQ("qv/zil/osdep/Thread.cpp", error.file);
        EXPECT_GT(error.line, 0);
    }
    EXPECT_EQ(0, runs.load());
    for (int run = 1; run <= 2; ++run) {
        thread.Start();  // the run lock was released
        thread.Join();
        EXPECT_EQ(run, runs.load());
    }
}

// A name the new thread cannot copy (its address space is full) leaves it unnamed, and it
// still runs: the naming happens inside the entry's catch-all. Run in a child process with a
// limited address space, which the sanitizers' shadow memory does not fit into.
TEST(Thread, NamingThatRunsOutOfMemoryEndsNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit does not fit the sanitizers' shadow memory";
#else
    const pid_t child = ::fork();
    if (child == 0) {
        const uint32_t size = 128u << 20;
        const qv::zil::ByteString name(std::string(size, 'n').c_str());
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            pages = std::fscanf(statm, "%ld", &pages) == 1 ? pages : 0;
            std::fclose(statm);
        }
        // Room for the start block's copy of the name and the stack, not for another copy.
        const rlim_t room =
            static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + size + (24u << 20);
        const struct rlimit limit = {room, room};
        std::atomic<bool> ran{false};
        BodyThread thread([&] { ran = true; });
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(2);
        }
        if (void* probe = std::malloc(size + (32u << 20))) {
            std::free(probe);
            ::_exit(3);  // the limit does not hold here (an emulator keeps it from the host)
        }
        thread.Start(name, 1u << 20);
        thread.Join();
        ::_exit(ran ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 3) {
        GTEST_SKIP() << "the address-space limit does not hold in this environment";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(Thread, JoinOnceNeverFromItselfAndRestartAfterJoin) {
    const qv::testing::FailAfter guard(std::chrono::seconds(20));
    std::atomic<int> runs{0};
    std::atomic<bool> knowsItselfAfterJoin{false};
    Event selfJoined;
    const pid_t joinerTid = qv::testing::CurrentTid();
    BodyThread thread([&] {
        if (runs == 0) {
            thread.Join();  // from the thread itself, with nobody else joining: returns
            knowsItselfAfterJoin = thread.IsCurrentThread();
            selfJoined.Set();
        } else if (runs == 1) {
            // From the thread itself, while the test thread waits in Join: returns at once.
            qv::testing::WaitUntilSleeping(joinerTid, std::chrono::milliseconds(2000));
            thread.Join();
        }
        runs += 1;
    });
    thread.Join();  // never started: nothing to wait for
    thread.Start();
    selfJoined.Wait();
    thread.Join();
    ASSERT_TRUE(knowsItselfAfterJoin) << "a self-join must not give up the thread's handle";
    EXPECT_EQ(1, runs.load());
    thread.Start();
    thread.Join();
    thread.Join();
    EXPECT_EQ(2, runs.load());

    thread.Start();
    std::thread first([&] { thread.Join(); });
    std::thread second([&] { thread.Join(); });
    first.join();
    second.join();
    EXPECT_EQ(3, runs.load());
}

// A second Start while the first run is still going returns only once that run has ended,
// so two runs of one object never overlap.
TEST(Thread, StartWaitsForTheRunningRunToEnd) {
    Event running;
    Event release(true);
    std::atomic<int> runs{0};
    std::atomic<bool> firstEnded{false};
    pthread_t first{};
    BodyThread thread([&] {
        if (++runs == 1) {
            first = pthread_self();
            running.Set();
            release.Wait();
            firstEnded = true;
        }
    });
    thread.Start();
    running.Wait();
    Event restarted;
    std::atomic<bool> endedBeforeRestart{false};
    std::thread restarter([&] {
        thread.Start();
        endedBeforeRestart = firstEnded.load();
        restarted.Set();
    });
    // A Start that does not wait comes back within microseconds.
    EXPECT_FALSE(restarted.Wait(500)) << "Start returned while the first run was going";
    release.Set();
    restarter.join();
    thread.Join();
    pthread_join(first, nullptr);  // the object keeps only the newest thread's handle
    EXPECT_TRUE(endedBeforeRestart.load());
    EXPECT_EQ(2, runs.load());
}

TEST(Thread, PriorityLevelsMapToPoliciesAndBack) {
    Event started(true);
    Event stop(true);
    std::atomic<pid_t> tid{0};
    BodyThread thread([&] {
        tid = qv::testing::CurrentTid();
        started.Set();
        stop.Wait();
    });
    EXPECT_THROW(thread.GetPriority(), PosixError);  // not started
    thread.Start("levels");
    started.Wait();
    EXPECT_EQ(4u, thread.GetPriority());
    EXPECT_THROW(thread.SetPriority(9u), qv::zil::exception::InvalidArgument);
    EXPECT_THROW(thread.SetPriority(0xFFFFFFFFu), qv::zil::exception::InvalidArgument);
    try {
        thread.SetPriority(8u);
    } catch (const PosixError& error) {
        stop.Set();
        thread.Join();
        if (error.GetNativeError() == EPERM) {
            GTEST_SKIP() << "SCHED_FIFO is not permitted here";
        }
        FAIL() << error.what();
    }
    // Level, policy and priority of the thread (levels 0 to 3 read back as 4).
    const uint32_t levels[][3] = {{8, SCHED_FIFO, 99}, {7, SCHED_FIFO, 95}, {6, SCHED_RR, 20},
                                  {5, SCHED_RR, 10},   {4, SCHED_OTHER, 0}, {0, SCHED_OTHER, 0}};
    for (const auto& level : levels) {
        thread.SetPriority(level[0]);
        sched_param parameters{};
        ASSERT_EQ(0, sched_getparam(tid, &parameters));
        EXPECT_EQ(static_cast<int>(level[1]), sched_getscheduler(tid)) << level[0];
        EXPECT_EQ(static_cast<int>(level[2]), parameters.sched_priority) << level[0];
        EXPECT_EQ(level[0] < 4 ? 4u : level[0], thread.GetPriority());
    }
    // Any real-time priority reads back as the lowest level that reaches it.
    const std::pair<uint32_t, uint32_t> readBack[] = {{1, 5},  {10, 5}, {11, 6}, {20, 6},
                                                      {21, 7}, {95, 7}, {96, 8}, {99, 8}};
    for (const uint32_t policy : {SCHED_RR, SCHED_FIFO}) {
        for (const auto& row : readBack) {
            thread.SetPriority(Thread::Scheduling{(policy << 16) | row.first});
            EXPECT_EQ(row.second, thread.GetPriority()) << policy << " " << row.first;
        }
    }
    EXPECT_THROW(thread.SetPriority(Thread::Scheduling{(SCHED_FIFO << 16) | 100}), PosixError);
    stop.Set();
    thread.Join();
    EXPECT_THROW(thread.GetPriority(), PosixError);
}
