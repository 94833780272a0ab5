// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The time-dependent parts with the process's wall clock after 2038 and stepped during calls
// and waits (run by tests/time/run_shifted.sh): the clock readings, timed waits on the
// monotonic clock and the mthread waits on the wall clock, the configuration file's change
// check with file times after 2038, and the registry call's time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "basic_thread/gnu/sync_objects.h"
#include "config/ConfigManager_qvini.h"
#include "config/IniStore.h"
#include "qv/zil/osdep/Event.h"
#include "qv/zil/osdep/MonotonicClock.h"
#include "rpc/IPCClient.h"
#include "tools/registry/RegistryServer.h"

namespace qv {
namespace timetest {
namespace {

// The shifted wall clock of this process, started by tests/time/run_shifted.sh: the offset
// file that libfaketime (amd64) or our clock shim (32-bit ARM) reads at every clock call, and
// the date the run was shifted to. A step rewrites the file in one rename, so a reader never
// sees half of it.
namespace ShiftedClock {

constexpr int64_t kYear = 365 * 86400;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int64_t ReadOffset(const std::string& path) {
    std::ifstream in(path);
    long long offset = 0;
    if (!(in >> offset)) {
        throw std::system_error(EINVAL, std::generic_category(), "offset in " + path);
    }
    return offset;
}

// The date the run was shifted to, in seconds since the epoch.
int64_t ShiftedTo() { return std::strtoll(Variable("QV_TEST_SHIFTED_TO").c_str(), nullptr, 10); }

// Empty when the run is shifted; otherwise why not (run outside run_shifted.sh, or a wall
// clock that reads a date before the one of the run).
std::string Check() {
    if (Variable("QV_TEST_CLOCK_FILE").empty() || Variable("QV_TEST_SHIFTED_TO").empty()) {
        return "not run with a shifted clock (tests/time/run_shifted.sh)";
    }
    // A wall clock that cannot be read at all is what a 32-bit time_t gives after 2038:
    // the checks of the code under test report that themselves.
    timeval now{};
    if (gettimeofday(&now, nullptr) == 0 && int64_t(now.tv_sec) < ShiftedTo()) {
        return "the wall clock reads " + std::to_string(int64_t(now.tv_sec)) +
               ", before the shifted date " + std::to_string(ShiftedTo()) +
               " (the clock library was not loaded)";
    }
    return std::string();
}

// Adds seconds to the offset of the wall clock.
void Step(int64_t seconds) {
    const std::string file = Variable("QV_TEST_CLOCK_FILE");
    const int64_t offset = ReadOffset(file) + seconds;
    const std::string next = file + ".next";
    {
        std::ofstream out(next, std::ios::trunc);
        out << (offset < 0 ? "" : "+") << offset << '\n';
        if (!out.flush()) {
            throw std::system_error(errno, std::generic_category(), "write " + next);
        }
    }
    if (std::rename(next.c_str(), file.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "rename to " + file);
    }
}

// Sets a file's access and modification time, also past 2038 with a 32-bit time_t; throws
// std::system_error on failure.
void SetFileTime(const std::string& path, int64_t seconds, int64_t nanoseconds) {
    int rc;
    if (sizeof(time_t) >= 8) {
        const timespec times[2] = {{time_t(seconds), long(nanoseconds)},
                                   {time_t(seconds), long(nanoseconds)}};
        rc = utimensat(AT_FDCWD, path.c_str(), times, 0);
    } else {
#ifdef SYS_utimensat_time64
        // The kernel's 64-bit call: a 32-bit time_t cannot name the date.
        const int64_t times[4] = {seconds, nanoseconds, seconds, nanoseconds};
        rc = int(syscall(SYS_utimensat_time64, AT_FDCWD, path.c_str(), times, 0));
#else
        rc = -1;
        errno = ENOSYS;
#endif
    }
    if (rc != 0) {
        throw std::system_error(errno, std::generic_category(), "utimensat " + path);
    }
}

}  // namespace ShiftedClock

constexpr uint32_t kWaitMs = 500;

uint64_t NowMs() { return zil::osdep::MonotonicClock().Now(1000000); }

void ExpectFullWait(uint64_t startMs, const std::string& what) {
    const uint64_t elapsed = NowMs() - startMs;
    EXPECT_GE(elapsed, kWaitMs) << what;
    EXPECT_LT(elapsed, 10 * kWaitMs) << what;
}

TEST(WallClock, EveryReadingShowsTheShiftedDate) {
    ASSERT_EQ("", ShiftedClock::Check());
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
    EXPECT_GE(calendar.tm_year + 1900, 2039);
}

TEST(MonotonicWaits, KeepTheirTimeOutsAfter2038AndAcrossSteps) {
    ASSERT_EQ("", ShiftedClock::Check());
    for (const int64_t step : {int64_t(0), ShiftedClock::kYear, -ShiftedClock::kYear}) {
        zil::osdep::Event never;
        zil::osdep::Event stepped(true);
        std::thread stepper([&] {
            if (step != 0 && !stepped.Wait(kWaitMs / 2)) {
                ShiftedClock::Step(step);
            }
        });
        const uint64_t start = NowMs();
        EXPECT_FALSE(never.Wait(kWaitMs));
        ExpectFullWait(start, "event wait, step of " + std::to_string(step) + " s");
        stepped.Set();
        stepper.join();
        if (step != 0) {
            ShiftedClock::Step(-step);
        }
    }
}

TEST(WallClockWaits, MthreadTimeOutsHoldAfter2038) {
    ASSERT_EQ("", ShiftedClock::Check());
    mthread::Event event;
    uint64_t start = NowMs();
    EXPECT_FALSE(event.Wait(kWaitMs));
    ExpectFullWait(start, "mthread event");

    mthread::Semaphore semaphore(1);
    ASSERT_TRUE(semaphore.Lock(0));
    start = NowMs();
    EXPECT_FALSE(semaphore.Lock(kWaitMs));
    ExpectFullWait(start, "mthread semaphore");
    semaphore.Unlock();
}

void Rewrite(const std::string& path, const std::string& text, int64_t seconds) {
    {
        std::ofstream out(path, std::ios::trunc);
        out << text;
    }
    ShiftedClock::SetFileTime(path, seconds, 500000000);
}

TEST(ConfigChangeClock, ARewriteIsSeenAndNothingElseAfter2038) {
    ASSERT_EQ("", ShiftedClock::Check());
    char pattern[] = "/tmp/qv-time-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/qv-rt.ini";
    const int64_t now = ShiftedClock::ShiftedTo();
    Rewrite(path, "[net]\nport=1\n", now);

    ph_fwk::ConfigManager_qvini manager(path);
    EXPECT_EQ(manager.GetInt("net", "port", 0), 1);
    std::unique_ptr<IniStore, void (*)(IniStore*)> store(IniCreate(), &IniDestroy);
    ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
    EXPECT_EQ(IniFileChanged(store.get()), 0) << "unchanged file";
    EXPECT_EQ(IniFileChanged(store.get()), 0) << "unchanged file, second check";

    Rewrite(path, "[net]\nport=2\n", now + 1);
    EXPECT_EQ(IniFileChanged(store.get()), 1) << "rewritten file";
    EXPECT_EQ(manager.GetInt("net", "port", 0), 2);
    ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
    EXPECT_EQ(IniFileChanged(store.get()), 0) << "reloaded file";

    // The manager's own save is seen as its own, not as a change by someone else.
    EXPECT_TRUE(manager.SetInt("net", "port", 3));
    EXPECT_EQ(manager.GetInt("net", "port", 0), 3);

    unlink(path.c_str());
    rmdir(pattern);
}

using portableRegistry::rpc::IPCClient;
using portableRegistry::rpc::kTimedOut;

constexpr uint32_t kTimeoutMs = 1000;

struct Outcome {
    int32_t code = 0;
    uint64_t elapsedMs = 0;
};

class RegistryCallClock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ("", ShiftedClock::Check());
        char pattern[] = "/tmp/qv-time-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_path = m_directory + "/registry";
        m_server.reset(new devtools::RegistryServer(m_path));
        devtools::RegistryServer::Fault hang;
        hang.kind = devtools::RegistryServer::FaultKind::kHang;
        m_server->SetFault(hang);
        m_server->Start();
    }
    void TearDown() override {
        m_server.reset();
        rmdir(m_directory.c_str());
    }

    // One call to the registry that never answers, by a fresh client; the wall clock is
    // stepped by step seconds halfway through the time-out and stepped back after the
    // call. A call still waiting after ten time-outs cannot be abandoned: the process ends.
    Outcome HangingCall(int64_t step) {
        Outcome outcome;
        zil::osdep::Event done(true);
        zil::osdep::MonotonicClock clock;
        const uint64_t startMs = clock.Now(1000000);
        std::thread caller([&] {
            IPCClient client(m_path, kTimeoutMs);
            if (!client.Connect()) {
                client.Watchdog().Start();
                zil::ByteString parameters[1] = {"a"};
                zil::ByteString returnValue;
                variable::remoteconfig::StatusRecord status;
                client.Invoke(0, parameters, 1, returnValue, status);
                outcome.code = status.code;
            } else {
                outcome.code = 1;  // cannot connect: fails the caller's check
            }
            outcome.elapsedMs = clock.Now(1000000) - startMs;
            done.Set();
        });
        if (step != 0 && !done.Wait(kTimeoutMs / 2)) {
            ShiftedClock::Step(step);
        }
        const bool ended = done.Wait(10 * kTimeoutMs);
        if (step != 0) {
            ShiftedClock::Step(-step);
        }
        if (!ended) {
            ADD_FAILURE() << "the call with a step of " << step << " s still waits after "
                          << 10 * kTimeoutMs << " ms (time-out " << kTimeoutMs << " ms)";
            std::fflush(stdout);
            _exit(1);
        }
        caller.join();
        return outcome;
    }

    std::string m_directory;
    std::string m_path;
    std::unique_ptr<devtools::RegistryServer> m_server;
};

TEST_F(RegistryCallClock, TimesOutAfterItsTimeOutAfter2038) {
    const Outcome outcome = HangingCall(0);
    EXPECT_EQ(outcome.code, kTimedOut);
    EXPECT_GE(outcome.elapsedMs, kTimeoutMs);
    EXPECT_LT(outcome.elapsedMs, 10 * kTimeoutMs);
}

TEST_F(RegistryCallClock, AWallClockStepDuringACallChangesNeitherItsTimeOutNorItsResult) {
    for (const int64_t step : {ShiftedClock::kYear, -ShiftedClock::kYear}) {
        SCOPED_TRACE("step of " + std::to_string(step) + " s");
        const Outcome outcome = HangingCall(step);
        EXPECT_EQ(outcome.code, kTimedOut);
        EXPECT_GE(outcome.elapsedMs, kTimeoutMs);
        EXPECT_LT(outcome.elapsedMs, 10 * kTimeoutMs);
    }
}

}  // namespace
}  // namespace timetest
}  // namespace qv
