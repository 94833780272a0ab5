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

#include "tools/registry/RegistryReplies.h"
#include "tools/registry/RegistryServer.h"

namespace qv::variable::remoteconfig {
namespace {

using devtools::RegistryServer;
using portableRegistry::rpc::RequestMessage;
using zil::ByteString;
using zil::WideString;
using Bytes = std::vector<unsigned char>;

// The registry's own record: code -356024 with a text and one entry.
RegistryServer::Reply NoName(const RequestMessage& request) {
    StatusRecord answer;
    answer.code = -356024;
    answer.text.reset(new WideString(L"no name"));
    answer.entries.reset(new StatusEntries(1));
    (*answer.entries)[0].code = 3;
    return devtools::RegistryReplies::Answer(request, "ok", answer);
}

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
    void SetFault(RegistryServer::FaultKind kind, uint32_t value = 0, int32_t code = 0) {
        RegistryServer::Fault fault;
        fault.kind = kind;
        fault.value = value;
        fault.status.code = code;
        m_server->SetFault(fault);
    }
    // One Send of "close_session" with no arguments; returns the status code.
    int32_t Send(RemoteDataSender& sender, ByteString* output = nullptr) {
        ByteString local;
        StatusRecord status;
        sender.Send(ArgumentList(), "close_session", output ? *output : local, status);
        return status.code;
    }

    std::string m_directory;
    std::string m_path;
    std::unique_ptr<RegistryServer> m_server;
};

// The frame is pinned byte for byte, also after larger calls whose parameter buffers the
// sender keeps: nothing of a longer earlier call may show in a later frame.
TEST_F(RemoteDataSenderTest, CloseSessionFrameIsExact) {
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    Bytes expected = {0x52, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,    0, 0, 0, 0,    0, 0, 4,
                      0,    0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0, 0, 0, 0x0E, 0, 0, 0};
    const std::string name = "close_session";
    expected.insert(expected.end(), name.begin(), name.end());
    const Bytes tail = {0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x0D, 0, 0, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.insert(expected.end(), 13, 0);  // the 12-byte empty status record, then NUL
    ASSERT_EQ(expected.size(), 82u);
    for (const uint32_t size : {0u, 100u * 1024u, 3000u}) {  // past the kept size, below it
        ArgumentList longList(40, ByteString("some longer argument text"));
        longList.push_back(ByteString(std::string(size, 'v').c_str()));
        ByteString output;
        StatusRecord status;
        if (size != 0) {
            sender.Send(longList, "access_property", output, status);
            ASSERT_EQ(status.code, 0);
            output = ByteString();  // the output goes to the registry too
        }
        EXPECT_EQ(Send(sender, &output), 0);
        EXPECT_TRUE(output == ByteString("close_session"));
        EXPECT_EQ(m_server->LastRequestFrame(), expected) << size;
    }
}

TEST_F(RemoteDataSenderTest, EchoAndRegistryStatusAreCopiedBack) {
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    ByteString output("ignored");
    StatusRecord status;
    sender.Send(ArgumentList{"x", "yz"}, "resolve_class_and_url", output, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(output == ByteString("resolve_class_and_url\nx\nyz"));

    // The registry restarts: the stale stream gives a broken pipe and is dropped; the next
    // request connects afresh and the registry's own record replaces the caller's.
    StartRegistry(&NoName);
    status.Clear();
    sender.Send(ArgumentList(), "access_property", output, status);
    EXPECT_EQ(status.code, portableRegistry::rpc::kBrokenPipe);
    status.Clear();
    sender.Send(ArgumentList(), "access_property", output, status);
    EXPECT_EQ(status.code, -356024);
    EXPECT_TRUE(output == ByteString("ok"));
    ASSERT_TRUE(status.text && status.entries);
    EXPECT_TRUE(*status.text == WideString(L"no name"));
    EXPECT_EQ((*status.entries)[0].code, 3);
    EXPECT_EQ(m_server->ConnectionCount(), 1u);

    // A negative code on entry: nothing is sent, nothing changes.
    status.SetCode(-5);
    output = "kept";
    sender.Send(ArgumentList{"a"}, "x", output, status);
    EXPECT_EQ(status.code, -5);
    EXPECT_TRUE(output == ByteString("kept"));
    EXPECT_EQ(m_server->RequestCount(), 1u);
}

// While the registry is down each request reports the failed connect (its text dropped, its
// entries kept, the output untouched); the first request after the registry starts connects,
// and the connection is kept.
TEST_F(RemoteDataSenderTest, ConnectsOnceTheRegistryRuns) {
    RemoteDataSender sender(m_path, 5000);
    for (int i = 0; i < 2; ++i) {
        StatusRecord status;
        status.text.reset(new WideString(L"dropped"));
        status.entries.reset(new StatusEntries(2));
        ByteString output("kept");
        sender.Send(ArgumentList(), "close_session", output, status);
        EXPECT_EQ(status.code, -314899);  // no socket file
        EXPECT_TRUE(!status.text && status.entries && output == ByteString("kept"));
    }
    StartRegistry();
    EXPECT_EQ(Send(sender), 0);
    EXPECT_EQ(Send(sender), 0);
    EXPECT_EQ(m_server->ConnectionCount(), 1u);
}

// Every code of the socket-error range (and the broken pipe) drops the connection, whether
// the transport or the registry's own record gave it; the codes around it keep it.
TEST_F(RemoteDataSenderTest, EveryDisconnectCodeDropsTheConnection) {
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    uint32_t connections = 0;
    for (int32_t code = -314899; code <= -314700; ++code) {
        SetFault(RegistryServer::FaultKind::kStatus, 0, code);
        ASSERT_EQ(Send(sender), code);
        ASSERT_EQ(m_server->ConnectionCount(), ++connections);
    }
    for (int32_t code : {-356060, -314900, -314699, -1, 1}) {
        SetFault(RegistryServer::FaultKind::kStatus, 0, code);
        EXPECT_EQ(Send(sender), code);
    }
    m_server->SetFault(RegistryServer::Fault());
    EXPECT_EQ(Send(sender), 0);
    EXPECT_EQ(m_server->ConnectionCount(), connections + 2);  // one after -356060, then kept
}

TEST_F(RemoteDataSenderTest, UndecodableOrForeignAnswers) {
    StartRegistry([](const RequestMessage& request) {
        RegistryServer::Reply reply = devtools::RegistryReplies::Echo(request);
        reply.parameters[2] = ByteString("\x05\0\0\0ab", 6);  // length beyond its bytes
        return reply;
    });
    RemoteDataSender sender(m_path, 5000);
    ByteString output("kept");
    EXPECT_EQ(Send(sender, &output), portableRegistry::rpc::kMarshallingFailure);
    EXPECT_TRUE(output == ByteString("kept"));

    // An answer with the wrong number of parameters is malformed: nothing of it is taken
    // and the connection is dropped.
    SetFault(RegistryServer::FaultKind::kParameterCount, 3);
    StatusRecord status;
    status.code = 4;
    sender.Send(ArgumentList(), "x", output, status);
    EXPECT_EQ(status.code, portableRegistry::rpc::kMalformedAnswer);
    EXPECT_TRUE(output == ByteString("kept"));
    EXPECT_EQ(m_server->ConnectionCount(), 1u);
    m_server->SetFault(RegistryServer::Fault());
    EXPECT_EQ(Send(sender), portableRegistry::rpc::kMarshallingFailure);
    EXPECT_EQ(m_server->ConnectionCount(), 2u);
}

// Memory exhausted part-way through an answer: the exception leaves Send, and the next
// request connects afresh instead of reading the rest of that answer as its own.
TEST_F(RemoteDataSenderTest, ExhaustedMemoryMidAnswerLeavesNoHalfReadStream) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' reserved memory counts against any data limit";
#endif
    StartRegistry();
    RemoteDataSender sender(m_path, 5000);
    ASSERT_EQ(Send(sender), 0);
    // The answer announces 12 MiB; its first bytes are on the stream when the client
    // fails to make room for them (the data limit: what is in use now plus 4 MiB).
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kFrameLength;
    fault.value = 12u << 20;
    fault.bytes = ByteString(std::string(64, 'x').c_str());
    m_server->SetFault(fault);
    rlimit saved{};
    getrlimit(RLIMIT_DATA, &saved);
    std::ifstream proc("/proc/self/status");
    std::string line;
    rlimit lowered = saved;
    while (std::getline(proc, line)) {
        if (line.compare(0, 7, "VmData:") == 0) {
            lowered.rlim_cur = std::stoul(line.substr(7)) * 1024 + (4u << 20);
        }
    }
    const bool limited = setrlimit(RLIMIT_DATA, &lowered) == 0;
    void* probe = limited ? std::malloc(12u << 20) : nullptr;
    std::free(probe);
    if (!limited || probe != nullptr) {
        setrlimit(RLIMIT_DATA, &saved);
        GTEST_SKIP() << "the data limit is not applied here";  // as under some emulators
    }
    EXPECT_THROW(Send(sender), std::bad_alloc);
    setrlimit(RLIMIT_DATA, &saved);
    m_server->SetFault(RegistryServer::Fault());
    ByteString output;
    EXPECT_EQ(Send(sender, &output), 0);
    EXPECT_TRUE(output == ByteString("close_session"));
    EXPECT_EQ(m_server->ConnectionCount(), 2u);
}

}  // namespace
}  // namespace qv::variable::remoteconfig
