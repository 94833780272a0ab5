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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qv/zil/Exceptions.h"
#include "qv/zil/osdep/Event.h"
#include "qv/zil/osdep/PosixError.h"
#include "qv/zil/osdep/RealTimeKernel.h"
#include "qv/zil/osdep/testing/RealTimeKernelFile.h"
#include "qv/zil/osdep/testing/RunThreads.h"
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

std::string NameOfThreadStartedAs(const char* requested) {
    char name[17] = {};
    BodyThread thread([&] { prctl(PR_GET_NAME, name, 0, 0, 0); });
    thread.Start(requested);
    thread.Join();
    return name;
}

size_t StackSizeOfCurrentThread() {
    pthread_attr_t attributes;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

// The stack a plain pthread gets with `stackSize` requested (0: the default), so that
// sanitizers' own adjustments cancel out.
size_t ReferenceStackSize(size_t stackSize) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0) {
        pthread_attr_setstacksize(&attributes, stackSize);
    }
    size_t reported = 0;
    pthread_t handle;
    pthread_create(
        &handle, &attributes,
        [](void* out) -> void* {
            *static_cast<size_t*>(out) = StackSizeOfCurrentThread();
            return nullptr;
        },
        &reported);
    pthread_join(handle, nullptr);
    pthread_attr_destroy(&attributes);
    return reported;
}

size_t StackSizeOfThreadStartedWith(uint32_t stackSize) {
    size_t size = 0;
    BodyThread thread([&] { size = StackSizeOfCurrentThread(); });
    thread.Start(stackSize);
    thread.Join();
    return size;
}

}  // namespace

TEST(Thread, NamesAreShortenedAndBlanksReplaced) {
    const std::pair<const char*, const char*> rows[] = {
        {"abcdefghijklmnop", "abcdef...klmnop"},
        {"abcdefghijklmno", "abcdefghijklmno"},
        {"timer thread", "timer_thread"},
        {"my worker thread number one", "my_wor...er_one"},
        {" ", "_"}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.second, NameOfThreadStartedAs(row.first)) << row.first;
    }
}

TEST(Thread, RunsWithEverySignalBlockedAndKnowsItself) {
    sigset_t mask;
    sigemptyset(&mask);
    bool isCurrent = false;
    BodyThread thread([&] {
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        isCurrent = thread.IsCurrentThread();
    });
    EXPECT_FALSE(thread.IsCurrentThread());
    thread.Start();
    EXPECT_FALSE(thread.IsCurrentThread());
    thread.Join();
    EXPECT_TRUE(isCurrent);
    for (int signal = 1; signal < 32; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            EXPECT_EQ(1, sigismember(&mask, signal)) << "signal " << signal;
        }
    }
}

TEST(Thread, StackSizeFollowsTheRealTimeKernelAndTheRequest) {
    const size_t defaultStack = ReferenceStackSize(0);
    const size_t realTimeStack = ReferenceStackSize(Thread::kRealTimeStackSize);
    ASSERT_NE(defaultStack, realTimeStack);
    qv::testing::RealTimeKernelFile file("1\n");
    EXPECT_EQ(realTimeStack, StackSizeOfThreadStartedWith(0));
    file.Use("0");
    EXPECT_EQ(defaultStack, StackSizeOfThreadStartedWith(0));

    EXPECT_GE(StackSizeOfThreadStartedWith(1 << 20), static_cast<size_t>(1 << 20));
}

TEST(Thread, RefusedStackSizeThrowsAndLeavesTheObjectUsable) {
    std::atomic<int> runs{0};
    BodyThread thread([&] { runs += 1; });
    try {
        thread.Start("tiny", 1);
        FAIL() << "a 1-byte stack was accepted";
    } catch (const PosixError& error) {
        EXPECT_EQ(EINVAL, error.GetNativeError());
        EXPECT_STREQ(std::strerror(EINVAL), error.what());
        ASSERT_NE(nullptr, error.file);
        EXPECT_NE(nullptr, std::strstr(error.file, "qv/zil/osdep/Thread"));
        EXPECT_GT(error.line, 0);
    }
    EXPECT_EQ(0, runs.load());
    thread.Start();  // the run lock was released
    thread.Join();
    EXPECT_EQ(1, runs.load());
}

TEST(Thread, EscapingExceptionEndsOnlyThatThread) {
    int runs = 0;
    BodyThread thrower([&] {
        ++runs;
        if (runs == 1) {
            throw std::runtime_error("run failed");
        }
        throw 42;
    });
    thrower.Start("thrower");
    thrower.Join();
    thrower.Start();
    thrower.Join();
    EXPECT_EQ(2, runs);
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
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + size +
            (24u << 20);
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
    std::atomic<int> runs{0};
    const pid_t joinerTid = qv::testing::CurrentTid();
    BodyThread thread([&] {
        // From the thread itself, while the test thread waits in Join: returns at once.
        qv::testing::WaitUntilSleeping(joinerTid, std::chrono::milliseconds(2000));
        thread.Join();
        runs += 1;
    });
    thread.Join();  // never started: nothing to wait for
    thread.Start();
    thread.Join();
    thread.Join();
    EXPECT_EQ(1, runs.load());

    thread.Start();
    std::thread first([&] { thread.Join(); });
    std::thread second([&] { thread.Join(); });
    first.join();
    second.join();
    EXPECT_EQ(2, runs.load());
}

TEST(Thread, ManyThreadsStartAndJoinConcurrently) {
    constexpr int kStarters = 6;
    constexpr int kRounds = 40;
    std::atomic<int> runs{0};
    qv::testing::RunThreads(kStarters, [&](int) {
        BodyThread worker([&] { runs += 1; });
        for (int round = 0; round < kRounds; ++round) {
            worker.Start("worker");
            worker.Join();
        }
    });
    EXPECT_EQ(kStarters * kRounds, runs.load());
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
    int policy = -1;
    sched_param parameters{};
    ASSERT_EQ(0, pthread_getschedparam(pthread_self(), &policy, &parameters));
    EXPECT_EQ(SCHED_OTHER, policy);  // the caller is untouched

    const struct {
        uint32_t level;
        int policy;
        int priority;
    } levels[] = {{8, SCHED_FIFO, 99}, {7, SCHED_FIFO, 95}, {6, SCHED_RR, 20},  {5, SCHED_RR, 10},
                  {4, SCHED_OTHER, 0}, {2, SCHED_OTHER, 0}, {0, SCHED_OTHER, 0}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        thread.SetPriority(level.level);
        EXPECT_EQ(level.policy, sched_getscheduler(tid));
        ASSERT_EQ(0, sched_getparam(tid, &parameters));
        EXPECT_EQ(level.priority, parameters.sched_priority);
        EXPECT_EQ(level.level < 4 ? 4u : level.level, thread.GetPriority());
    }
    // Any real-time priority reads back as the lowest level that reaches it.
    for (const uint32_t policy : {SCHED_RR, SCHED_FIFO}) {
        for (uint32_t priority = 1; priority <= 99; ++priority) {
            thread.SetPriority(Thread::Scheduling{(policy << 16) | priority});
            const uint32_t expected = priority <= 10   ? 5
                                      : priority <= 20 ? 6
                                      : priority <= 95 ? 7
                                                       : 8;
            EXPECT_EQ(expected, thread.GetPriority()) << policy << " " << priority;
        }
    }
    EXPECT_THROW(thread.SetPriority(Thread::Scheduling{(SCHED_FIFO << 16) | 100}), PosixError);
    stop.Set();
    thread.Join();
    EXPECT_THROW(thread.GetPriority(), PosixError);
}
