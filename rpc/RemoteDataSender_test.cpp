// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/RemoteDataSender.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "rpc/ParseMessage.h"
#include "rpc/testing/RemoteDataSenderTestPeer.h"
#include "tools/registry/RegistryReplies.h"
#include "tools/registry/RegistryServer.h"

namespace qv {
namespace variable {
namespace remoteconfig {
namespace {

using devtools::RegistryReplies;
using devtools::RegistryServer;
using portableRegistry::rpc::RequestMessage;
using zil::ByteString;
using zil::WideString;
using Bytes = std::vector<unsigned char>;

class RemoteDataSenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-sender-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_path = m_directory + "/registry";
    }
    void TearDown() override {
        m_server.reset();
        rmdir(m_directory.c_str());
    }
    void StartRegistry(RegistryServer::Handler handler = RegistryServer::Handler()) {
        m_server.reset();
        m_server.reset(new RegistryServer(m_path, handler));
        m_server->Start();
    }
    // One Send of "close_session" with no arguments; returns the status code.
    int32_t Send(RemoteDataSender& sender, ByteString* output = nullptr) {
        ByteString local;
        StatusRecord status;
        sender.Send(ArgumentList(), "close_session", output ? *output : local, status);
        return status.code;
    }
    int32_t SendWithStatusFault(RemoteDataSender& sender, int32_t code) {
        RegistryServer::Fault fault;
        fault.kind = RegistryServer::FaultKind::kStatus;
        fault.status.code = code;
        m_server->SetFault(fault);
        return Send(sender);
    }

    std::string m_directory;
    std::string m_path;
    std::unique_ptr<RegistryServer> m_server;
};

TEST_F(RemoteDataSenderTest, CloseSessionFrameIsExact) {
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    ByteString output;
    EXPECT_EQ(Send(sender, &output), 0);
    EXPECT_TRUE(output == ByteString("close_session"));
    Bytes expected = {0x52, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,    0, 0, 0, 0,    0, 0, 4,
                      0,    0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0, 0, 0, 0x0E, 0, 0, 0};
    const std::string name = "close_session";
    expected.insert(expected.end(), name.begin(), name.end());
    const Bytes tail = {0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x0D, 0, 0, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.insert(expected.end(), 13, 0);  // the 12-byte empty status record, then NUL
    ASSERT_EQ(expected.size(), 82u);
    EXPECT_EQ(m_server->LastRequestFrame(), expected);
}

TEST_F(RemoteDataSenderTest, EchoAndRegistryStatusAreCopiedBack) {
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    ByteString output("ignored");
    StatusRecord status;
    sender.Send(ArgumentList{"x", "yz"}, "resolve_class_and_url", output, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(output == ByteString("resolve_class_and_url\nx\nyz"));

    // The registry's own record replaces the caller's, text and entries included.
    StartRegistry([](const RequestMessage& request) {
        StatusRecord answer;
        answer.code = -356024;
        answer.text.reset(new WideString(L"no name"));
        answer.entries.reset(new StatusEntries(1));
        (*answer.entries)[0].code = 3;
        return RegistryReplies::Answer(request, "ok", answer);
    });
    status.Clear();
    sender.Send(ArgumentList(), "access_property", output, status);  // stale stream first
    EXPECT_EQ(status.code, portableRegistry::rpc::kBrokenPipe);
    EXPECT_FALSE(RemoteDataSenderTestPeer::IsConnected(sender));
    status.Clear();
    sender.Send(ArgumentList(), "access_property", output, status);
    EXPECT_EQ(status.code, -356024);
    EXPECT_TRUE(output == ByteString("ok"));
    ASSERT_TRUE(status.text && status.entries);
    EXPECT_TRUE(*status.text == WideString(L"no name"));
    EXPECT_EQ((*status.entries)[0].code, 3);
    EXPECT_TRUE(RemoteDataSenderTestPeer::IsConnected(sender));

    // A negative code on entry: nothing is sent, nothing changes.
    const uint32_t requests = m_server->RequestCount();
    status.SetCode(-5);
    output = "kept";
    sender.Send(ArgumentList{"a"}, "x", output, status);
    EXPECT_EQ(status.code, -5);
    EXPECT_TRUE(output == ByteString("kept"));
    EXPECT_EQ(m_server->RequestCount(), requests);
}

// The sender keeps its parameter buffers between calls: nothing of a longer earlier call
// may show in a later frame.
TEST_F(RemoteDataSenderTest, AFrameIsTheSameAfterLargerCallsAsFromAFreshSender) {
    StartRegistry();
    const ArgumentList shortList{"a", "bc"};
    Bytes fresh;
    {
        RemoteDataSender sender(m_path, 5000);
        ByteString output;
        StatusRecord status;
        sender.Send(shortList, "close_session", output, status);
        ASSERT_EQ(status.code, 0);
        fresh = m_server->LastRequestFrame();
    }
    RemoteDataSender sender(m_path, 5000);
    for (const uint32_t size : {100u * 1024u, 3000u}) {  // past the kept size, then below it
        ArgumentList longList(40, ByteString("some longer argument text"));
        longList.push_back(ByteString(std::string(size, 'v').c_str()));
        ByteString output;
        StatusRecord status;
        sender.Send(longList, "access_property", output, status);
        ASSERT_EQ(status.code, 0);
        ByteString shortOutput;  // the output goes to the registry too
        status.Clear();
        sender.Send(shortList, "close_session", shortOutput, status);
        ASSERT_EQ(status.code, 0);
        EXPECT_TRUE(shortOutput == ByteString("close_session\na\nbc"));
        EXPECT_EQ(m_server->LastRequestFrame(), fresh);
    }
}

TEST_F(RemoteDataSenderTest, ConnectsOnceTheRegistryRuns) {
    RemoteDataSender sender(m_path, 5000);
    StatusRecord status;
    status.text.reset(new WideString(L"dropped"));
    status.entries.reset(new StatusEntries(2));
    ByteString output("kept");
    sender.Send(ArgumentList(), "close_session", output, status);
    EXPECT_EQ(status.code, -314899);  // no socket file
    EXPECT_FALSE(status.text);
    EXPECT_TRUE(status.entries);
    EXPECT_TRUE(output == ByteString("kept"));
    EXPECT_FALSE(RemoteDataSenderTestPeer::IsConnected(sender));

    StartRegistry();
    EXPECT_EQ(Send(sender), 0);
    EXPECT_TRUE(RemoteDataSenderTestPeer::IsConnected(sender));
    EXPECT_EQ(Send(sender), 0);
    EXPECT_EQ(m_server->ConnectionCount(), 1u);
}

TEST_F(RemoteDataSenderTest, EveryDisconnectCodeDropsTheConnection) {
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    uint32_t connections = 0;
    for (int32_t code = -314899; code <= -314700; ++code) {
        ASSERT_EQ(SendWithStatusFault(sender, code), code);
        ASSERT_FALSE(RemoteDataSenderTestPeer::IsConnected(sender)) << code;
        ASSERT_EQ(m_server->ConnectionCount(), ++connections);
    }
    // Codes outside the range keep it.
    for (int32_t code : {-314900, -314699, -1, 1}) {
        EXPECT_EQ(SendWithStatusFault(sender, code), code);
        EXPECT_TRUE(RemoteDataSenderTestPeer::IsConnected(sender)) << code;
    }
    EXPECT_EQ(m_server->ConnectionCount(), connections + 1);
}

TEST_F(RemoteDataSenderTest, UndecodableOrForeignAnswers) {
    StartRegistry([](const RequestMessage& request) {
        RegistryServer::Reply reply = RegistryReplies::Echo(request);
        reply.parameters[2] = ByteString("\x05\0\0\0ab", 6);  // length beyond its bytes
        return reply;
    });
    RemoteDataSender sender(m_path, 5000);
    ByteString output("kept");
    EXPECT_EQ(Send(sender, &output), portableRegistry::rpc::kMarshallingFailure);
    EXPECT_TRUE(output == ByteString("kept"));
    EXPECT_TRUE(RemoteDataSenderTestPeer::IsConnected(sender));

    // An answer with the wrong number of parameters is malformed: nothing of it is taken
    // and the connection is dropped.
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kParameterCount;
    fault.value = 3;
    m_server->SetFault(fault);
    RemoteDataSender fresh(m_path, 5000);
    StatusRecord status;
    status.code = 4;
    fresh.Send(ArgumentList(), "x", output, status);
    EXPECT_EQ(status.code, portableRegistry::rpc::kMalformedAnswer);
    EXPECT_TRUE(output == ByteString("kept"));
    EXPECT_FALSE(RemoteDataSenderTestPeer::IsConnected(fresh));
}

// Lowers the process's data limit to what it uses now plus `headroom` bytes, for the
// lifetime of the object. Enforced() tells whether a larger allocation now fails (an
// emulator may accept the limit without applying it).
class DataLimit {
public:
    explicit DataLimit(rlim_t headroom) {
        getrlimit(RLIMIT_DATA, &m_saved);
        std::ifstream status("/proc/self/status");
        std::string line;
        rlim_t usedKiB = 0;
        while (std::getline(status, line)) {
            if (line.compare(0, 7, "VmData:") == 0) {
                usedKiB = std::stoul(line.substr(7));
            }
        }
        rlimit lowered = m_saved;
        lowered.rlim_cur = usedKiB * 1024 + headroom;
        m_bSet = usedKiB != 0 && setrlimit(RLIMIT_DATA, &lowered) == 0;
    }
    ~DataLimit() { setrlimit(RLIMIT_DATA, &m_saved); }
    bool Enforced(size_t probe) const {
        if (!m_bSet) {
            return false;
        }
        void* block = std::malloc(probe);
        std::free(block);
        return block == nullptr;
    }

private:
    rlimit m_saved{};
    bool m_bSet = false;
};

TEST_F(RemoteDataSenderTest, ExhaustedMemoryMidAnswerLeavesNoHalfReadStream) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' reserved memory counts against any data limit";
#endif
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    ASSERT_EQ(Send(sender), 0);
    // The answer announces 12 MiB; its first bytes are on the stream when the client
    // fails to make room for them.
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kFrameLength;
    fault.value = 12u << 20;
    fault.bytes = ByteString(std::string(64, 'x').c_str());
    m_server->SetFault(fault);
    {
        DataLimit limit(4u << 20);
        if (!limit.Enforced(12u << 20)) {
            GTEST_SKIP() << "the data limit is not applied here";
        }
        EXPECT_THROW(Send(sender), std::bad_alloc);
    }
    EXPECT_FALSE(RemoteDataSenderTestPeer::IsConnected(sender));
    m_server->SetFault(RegistryServer::Fault());
    ByteString output;
    EXPECT_EQ(Send(sender, &output), 0);
    EXPECT_TRUE(output == ByteString("close_session"));
}

}  // namespace
}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
