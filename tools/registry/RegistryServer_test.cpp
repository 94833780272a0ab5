// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/registry/RegistryServer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <boost/system/system_error.hpp>

#include "rpc/RegistryCallCodes.h"
#include "rpc/RemoteDataSender.h"

namespace qv {
namespace devtools {
namespace {

using Kind = RegistryServer::FaultKind;
using namespace portableRegistry::rpc;

// Each test gets its own new directory from mkdtemp and uses the path "registry" inside it.
// TearDown's rmdir succeeds only on an empty directory, so it also checks that no socket file was
// left behind.
class RegistryServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_path = m_directory + "/registry";
    }
    void TearDown() override { EXPECT_EQ(rmdir(m_directory.c_str()), 0); }

    // Returns the text of the system_error that Start throws at m_path, or an empty string when
    // Start succeeds. In both cases the local server's destructor stops it before returning.
    std::string StartError() {
        RegistryServer server(m_path);
        try {
            server.Start();
        } catch (const boost::system::system_error& error) {
            return error.what();
        }
        return "";
    }
    bool Exists() const {
        // lstat does not follow links, so a socket, a folder or a dangling link at the path all
        // count as existing.
        struct stat info {};
        return lstat(m_path.c_str(), &info) == 0;
    }

    std::string m_directory;
    std::string m_path;
};

// A plain file, a live registry, a stale socket and another's socket at the path are the
// end-to-end test's (tests/tools/tools_e2e.sh); here the cases it does not make.
TEST_F(RegistryServerTest, RefusesAFolderAndRestartsOnItsOwnStaleSocket) {
    // A folder at the path must be refused with a message naming the path, and it must stay in
    // place afterwards.
    mkdir(m_path.c_str(), 0700);
    EXPECT_NE(StartError().find(m_path + " exists and is not a socket"), std::string::npos);
    EXPECT_TRUE(Exists());
    // Clears the path so that the next block starts with nothing there.
    rmdir(m_path.c_str());
    {
        RegistryServer server(m_path);
        server.Start();
        server.Stop();
        // After Stop, the server's own socket file is still at the path but nobody listens on it.
        // The second Start must treat it as stale and replace it rather than refuse it.
        EXPECT_NO_THROW(server.Start());
    }
    // The destructor removed the socket that the second Start bound.
    EXPECT_FALSE(Exists());
}

// The echo answer and every scripted fault as the plug-in's data sender sees them; after
// each fault the next call is served.
TEST_F(RegistryServerTest, EchoesAndScriptsEachFault) {
    RegistryServer server(m_path);
    server.Start();
    variable::remoteconfig::RemoteDataSender sender(m_path, 300);
    // Joins the status code and the output text with a space. The output starts as "kept", so a
    // failing call shows whether Send left it untouched.
    const auto send = [&](const char* operation) {
        zil::ByteString output("kept");
        variable::remoteconfig::StatusRecord status;
        sender.Send({"a", "b"}, operation, output, status);
        return std::to_string(status.code) + " " + std::string(output.c_str());
    };
    struct Row {
        const char* what;
        Kind kind;
        uint32_t value;
        const char* bytes;
        std::string expected;
    };
    // The kKind row with kResponseKind sends the normal kind, so it must succeed just like no
    // fault. Faults that leave no readable answer expect a nonzero code with "kept" as output.
    const Row rows[] = {
        {"no fault", Kind::kNone, 0, "", "0 op\na\nb"},
        {"delay", Kind::kDelay, 20, "", "0 op\na\nb"},
        {"status", Kind::kStatus, 0, "", "-7 op\na\nb"},
        {"kind of a response", Kind::kKind, kResponseKind, "", "0 op\na\nb"},
        {"hang", Kind::kHang, 0, "", "-314730 kept"},
        {"close after read", Kind::kCloseAfterRead, 0, "", "-314899 kept"},
        {"cut short", Kind::kCutShort, 10, "", "-314899 kept"},
        {"raw bytes", Kind::kRawBytes, 0, "\x10\0\0\0garbage-garbage!", "-314898 kept"},
        {"frame length 3", Kind::kFrameLength, 3, "", "-314898 kept"},
        {"3 parameters", Kind::kParameterCount, 3, "", "-314898 kept"},
        {"kind 7", Kind::kKind, 7, "", "-314898 kept"},
        {"version 0x0101", Kind::kVersion, 0x0101, "", "-314898 kept"},
    };
    for (const Row& row : rows) {
        RegistryServer::Fault fault;
        fault.kind = row.kind;
        fault.value = row.value;
        // The raw bytes contain NULs, so their length is given: 4 header bytes plus the 16
        // characters of "garbage-garbage!" make 20. Other rows pass an empty string with length 0.
        fault.bytes = zil::ByteString(row.bytes, row.kind == Kind::kRawBytes ? 20 : 0);
        // Set on every row, but only the kStatus row expects -7 in its result.
        fault.status.code = -7;
        server.SetFault(fault);
        EXPECT_EQ(row.expected, send("op")) << row.what;
        // Clearing the fault and calling again proves that the fault wedged neither the server nor
        // the sender.
        server.SetFault(RegistryServer::Fault());
        EXPECT_EQ("0 next\na\nb", send("next")) << "after " << row.what;
    }
}

}  // namespace
}  // namespace devtools
}  // namespace qv
