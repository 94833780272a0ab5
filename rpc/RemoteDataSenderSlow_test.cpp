// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The real time-out, waited out in full: run by CI under the "slow" label.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "rpc/RemoteDataSender.h"
#include "rpc/testing/RemoteDataSenderTestPeer.h"
#include "tools/registry/RegistryServer.h"

namespace qv {
namespace variable {
namespace remoteconfig {
namespace {

TEST(RemoteDataSenderSlow, SilentRegistryEndsTheCallAfterSixtySeconds) {
    // mkdtemp replaces the Xs in place, giving a fresh directory for the socket file.
    char pattern[] = "/tmp/qv-slow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/registry";
    {
        devtools::RegistryServer registry(path);
        devtools::RegistryServer::Fault silent;
        // The hanging registry accepts the request but never answers, so only the client's
        // time-out ends the call.
        silent.kind = devtools::RegistryServer::FaultKind::kHang;
        registry.SetFault(silent);
        registry.Start();

        // No time-out argument is given, so the default from IPCClient applies; the lower bound
        // below expects at least 60 seconds.
        RemoteDataSender sender(path);  // the shipped time-out
        zil::ByteString output("kept");
        StatusRecord status;
        const auto start = std::chrono::steady_clock::now();
        sender.Send(ArgumentList{"a"}, "close_session", output, status);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        // The time-out code lies in the socket-error range, so the sender also drops its
        // connection.
        EXPECT_EQ(status.code, -314730);
        // Decoding is skipped after a failure, so the caller's output is untouched.
        EXPECT_TRUE(output == zil::ByteString("kept"));
        EXPECT_FALSE(RemoteDataSenderTestPeer::IsConnected(sender));
        EXPECT_GE(elapsed, 60000);
        // The upper bound is loose and only catches a call that never ends.
        EXPECT_LT(elapsed, 600000);
        // A count of 1 shows the request reached the registry and was not retried.
        EXPECT_EQ(registry.RequestCount(), 1u);
    }
    rmdir(pattern);
}

}  // namespace
}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
