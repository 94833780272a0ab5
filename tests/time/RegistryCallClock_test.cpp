// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The registry call's time-out with the wall clock after 2038 and stepped during a call.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "qv/zil/osdep/Event.h"
#include "qv/zil/osdep/MonotonicClock.h"
#include "rpc/IPCClient.h"
#include "tests/time/ShiftedClock.h"
#include "tools/registry/RegistryServer.h"

namespace qv {
namespace timetest {
namespace {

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
        const std::string why = ShiftedClock::Check();
        ASSERT_TRUE(why.empty()) << why;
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
