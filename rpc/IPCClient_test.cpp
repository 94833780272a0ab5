// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/IPCClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rpc/ParseMessage.h"
#include "tools/registry/RegistryServer.h"

namespace qv {
namespace portableRegistry {
namespace rpc {
namespace {

using devtools::RegistryServer;
using variable::remoteconfig::StatusRecord;
using zil::ByteString;
using Clock = std::chrono::steady_clock;

// Answers "R:" before every parameter and "ret" as the return value.
RegistryServer::Reply Prefix(const RequestMessage& request) {
    RegistryServer::Reply reply;
    reply.returnValue = "ret";
    for (uint32_t i = 0; i < request.GetParameterCount(); ++i) {
        reply.parameters.push_back(ByteString("R:") + request.GetParameter(i));
    }
    return reply;
}

// A Unix stream socket bound at path (not listening); -1 on failure.
int BoundSocket(const std::string& path, sockaddr_un& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return -1;
    }
    return fd;
}

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs `body` on a thread of its own while SIGUSR1, caught by a handler installed without
// SA_RESTART, interrupts that thread every millisecond or two, so that each blocking call it
// makes (connect, poll, send, recv) sees EINTR again and again. `release` runs on the test's
// thread once 50 signals were taken. Returns how many signals were taken.
std::atomic<uint32_t> g_signalsTaken{0};

uint32_t RunUnderSignals(
    const std::function<void()>& body, const std::function<void()>& release = [] {}) {
    struct sigaction action {};
    action.sa_handler = [](int) { g_signalsTaken.fetch_add(1, std::memory_order_relaxed); };
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGUSR1, &action, &previous);
    g_signalsTaken = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body();
        done = true;
    });
    bool released = false;
    while (!done) {
        pthread_kill(worker.native_handle(), SIGUSR1);
        if (!released && g_signalsTaken >= 50) {
            released = true;
            release();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1500));  // pacing, not a wait
    }
    worker.join();
    sigaction(SIGUSR1, &previous, nullptr);
    return g_signalsTaken;
}

// Fills the backlog of `listener` (listening with backlog 0) with connections that are
// never accepted, so that one more blocking connect waits; returns their descriptors.
std::vector<int> FillBacklog(const sockaddr_un& address) {
    std::vector<int> queued;
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        queued.push_back(fd);
        if (fd < 0 ||
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            EXPECT_EQ(errno, EAGAIN);
            return queued;
        }
    }
}

class IPCClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-rpc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_path = m_directory + "/registry";
        m_server.reset(new RegistryServer(m_path, &Prefix));
        m_server->Start();
    }
    void TearDown() override {
        m_server.reset();
        rmdir(m_directory.c_str());
    }

    std::unique_ptr<IPCClient> Connected(uint32_t timeoutMs = IPCClient::kDefaultTimeoutMs) {
        std::unique_ptr<IPCClient> client(new IPCClient(m_path, timeoutMs));
        EXPECT_FALSE(client->Connect());
        client->Watchdog().Start();
        return client;
    }

    // One call with four parameters "a".."d"; returns the status code.
    int32_t Call(IPCClient& client, ByteString* parameters = nullptr) {
        ByteString local[4] = {"a", "b", "c", "d"};
        ByteString* used = parameters ? parameters : local;
        ByteString returnValue("unset");
        StatusRecord status;
        client.Invoke(0, used, 4, returnValue, status);
        return status.code;
    }

    std::string m_directory;
    std::string m_path;
    std::unique_ptr<RegistryServer> m_server;
};

TEST(IPCClientErrors, StatusCodeTableAndConnectFailures) {
    using boost::system::error_code;
    const std::pair<int, int32_t> table[] = {
        {EPIPE, -356060},  {ECONNREFUSED, -314707}, {ETIMEDOUT, -314730},   {EPERM, -314723},
        {EACCES, -314700}, {ECANCELED, -314727},    {EMEDIUMTYPE, -314899}, {ENOKEY, -314899}};
    for (const auto& [errnoValue, code] : table) {
        EXPECT_EQ(IPCClient::StatusCodeFromSystemError(
                      error_code(errnoValue, boost::system::generic_category())),
                  code)
            << errnoValue;
    }
    // Asio's end of file is value 2 in its own category and maps like ENOENT.
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(boost::asio::error::eof), -314899);

    char pattern[] = "/tmp/qv-rpc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/registry";
    IPCClient missing(path, 200);
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(missing.Connect()), -314899);

    // A socket file that nobody listens on refuses the connection.
    sockaddr_un address;
    const int fd = BoundSocket(path, address);
    ASSERT_GE(fd, 0);
    close(fd);
    IPCClient refused(path, 200);
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(refused.Connect()), -314707);
    // The same client connects once a registry listens there.
    {
        RegistryServer registry(path, &Prefix);
        registry.Start();
        EXPECT_FALSE(refused.Connect());
        EXPECT_EQ(IPCClient::StatusCodeFromSystemError(refused.Connect()), -314703);  // EISCONN
    }
    unlink(path.c_str());
    rmdir(pattern);
}

TEST_F(IPCClientTest, TwoCallsOnOneConnectionCopyTheAnswerBack) {
    std::unique_ptr<IPCClient> client = Connected();
    ByteString parameters[4] = {"a", ByteString("\0z", 2), "", "d"};
    ByteString returnValue;
    StatusRecord status;
    client->Invoke(0, parameters, 4, returnValue, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(parameters[0] == ByteString("R:a"));
    EXPECT_TRUE(parameters[1] == ByteString("R:\0z", 4));
    EXPECT_TRUE(parameters[2] == ByteString("R:"));
    EXPECT_TRUE(returnValue == ByteString("ret"));
    client->Invoke(0, parameters, 4, returnValue, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(parameters[3] == ByteString("R:R:d"));
    EXPECT_EQ(m_server->ConnectionCount(), 1u);
    EXPECT_EQ(m_server->RequestCount(), 2u);

    // A negative code on entry sends nothing.
    status.code = -7;
    client->Invoke(0, parameters, 4, returnValue, status);
    EXPECT_EQ(status.code, -7);
    EXPECT_EQ(m_server->RequestCount(), 2u);
}

// Each row: how the registry breaks its answer, the code the call gives, and whether the
// whole answer frame was read. A malformed answer leaves the caller's parameters as they
// were. The same client is then called again: a call that ended part-way through its answer
// closed the stream (EBADF, -314709), so no later call takes that answer's bytes for its
// own; after a whole frame the stream is in step and the next call is answered.
TEST_F(IPCClientTest, BrokenAnswersGiveTheirCodes) {
    using Kind = RegistryServer::FaultKind;
    struct Row {
        const char* what;
        Kind kind;
        uint32_t value;
        ByteString bytes;
        int32_t code;
        bool wholeFrameRead;
    } const rows[] = {
        // End of file while reading the header.
        {"closed after the request", Kind::kCloseAfterRead, 0, ByteString(), -314899, false},
        {"frame length 4", Kind::kFrameLength, 4, ByteString(), kMalformedAnswer, false},
        {"frame length 5", Kind::kFrameLength, 5, ByteString("\x01", 1), kMalformedAnswer, true},
        // A huge frame length is refused before anything is allocated for it.
        {"huge frame length", Kind::kFrameLength, 0x7FFFFFF0, ByteString("\x0b\0\0\0", 4),
         kMalformedAnswer, false},
        {"frame length past the limit", Kind::kFrameLength, kMaxFrameLength + 1, ByteString(),
         kMalformedAnswer, false},
        // The registry closes part-way through the body.
        {"body cut short", Kind::kCutShort, 20, ByteString(), -314899, false},
        {"version 0x0101", Kind::kVersion, 0x0101, ByteString(), kMalformedAnswer, true},
        {"kind 2", Kind::kKind, 2, ByteString(), kMalformedAnswer, true},
        {"a request (kind 0)", Kind::kKind, 0, ByteString(), kMalformedAnswer, true},
        {"bad name item", Kind::kRawBytes, 0, ByteString("\x0b\0\0\0\0\x01\x01\0\0\0\x07", 11),
         kMalformedAnswer, true},
        {"3 parameters", Kind::kParameterCount, 3, ByteString(), kMalformedAnswer, true},
        {"5 parameters", Kind::kParameterCount, 5, ByteString(), kMalformedAnswer, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RegistryServer::Fault fault;
        fault.kind = row.kind;
        fault.value = row.value;
        fault.bytes = row.bytes;
        m_server->SetFault(fault);
        std::unique_ptr<IPCClient> client = Connected();
        ByteString parameters[4] = {"a", "b", "c", "d"};
        EXPECT_EQ(Call(*client, parameters), row.code);
        EXPECT_TRUE(parameters[0] == ByteString("a") && parameters[3] == ByteString("d"));
        m_server->SetFault(RegistryServer::Fault());
        EXPECT_EQ(Call(*client, parameters), row.wholeFrameRead ? 0 : -314709);
    }

    // A call that ends on its elapsed-time check (time-out 0, no watchdog to flag it) has
    // not read its answer either.
    std::unique_ptr<IPCClient> client = Connected(0);
    client->Watchdog().Stop();
    client->Watchdog().Join();
    EXPECT_EQ(Call(*client), kTimedOut);
    EXPECT_EQ(Call(*client), -314709);
}

TEST_F(IPCClientTest, HangingRegistryTimesOutAndANewClientWorks) {
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kHang;
    m_server->SetFault(fault);
    std::unique_ptr<IPCClient> client = Connected(200);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Call(*client), kTimedOut);
    const int64_t elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 200);
    EXPECT_LT(elapsed, 2000);
    // The timed-out stream is closed: a further call on it never reads the late answer.
    m_server->SetFault(RegistryServer::Fault());
    EXPECT_EQ(Call(*client), -314709);

    client = Connected(200);
    ByteString parameters[4] = {"a", "b", "c", "d"};
    EXPECT_EQ(Call(*client, parameters), 0);
    EXPECT_TRUE(parameters[0] == ByteString("R:a"));
}

TEST_F(IPCClientTest, ACallEndsAtItsDeadlineWithoutTheWatchdog) {
    // The watchdog thread is gone (as after a failure on it); the call still ends in time.
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kHang;
    m_server->SetFault(fault);
    std::unique_ptr<IPCClient> client = Connected(200);
    client->Watchdog().Stop();
    client->Watchdog().Join();
    const Clock::time_point start = Clock::now();
    std::future<int32_t> code = std::async(std::launch::async, [&] { return Call(*client); });
    if (code.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the call did not end at its deadline";
        m_server.reset();  // closing the connection ends the call
    }
    EXPECT_EQ(code.get(), kTimedOut);
    EXPECT_GE(MillisecondsSince(start), 200);
}

TEST_F(IPCClientTest, ConnectToARegistryThatDoesNotAcceptTimesOut) {
    // A listener that never accepts, its backlog full: a blocking connect would wait
    // for room for ever.
    const std::string path = m_directory + "/stuck";
    sockaddr_un address;
    const int listener = BoundSocket(path, address);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 0), 0);
    const std::vector<int> queued = FillBacklog(address);

    IPCClient client(path, 200);
    const Clock::time_point start = Clock::now();
    std::future<boost::system::error_code> error =
        std::async(std::launch::async, [&] { return client.Connect(); });
    if (error.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the connect did not end at its time-out";
    }
    close(listener);  // a connect still waiting is refused now
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(error.get()), kTimedOut);
    EXPECT_GE(MillisecondsSince(start), 200);
    for (int fd : queued) {
        close(fd);
    }
    unlink(path.c_str());
}

TEST_F(IPCClientTest, NoStaleDeadlineHitsALaterCall) {
    // A call may run out of time on a loaded machine, but only by a deadline of its own,
    // never before that deadline passed; a timed-out client is replaced.
    std::unique_ptr<IPCClient> client;
    uint32_t timeoutMs = 0;
    auto call = [&](int index) {
        const Clock::time_point callStart = Clock::now();
        const int32_t code = Call(*client);
        if (code == kTimedOut) {
            EXPECT_GE(MillisecondsSince(callStart), timeoutMs) << "call " << index;
            client = Connected(timeoutMs);
        } else {
            EXPECT_EQ(code, 0) << "call " << index;
        }
    };

    // Fast calls: every deadline is cancelled long before it passes, most of them before
    // the watchdog thread has even woken up for them.
    timeoutMs = 30;
    client = Connected(timeoutMs);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 300 || MillisecondsSince(start) < 150; ++i) {
        call(i);
    }

    // Slow calls answered shortly before their deadline: a deadline left over from the
    // previous call would end the next one early.
    timeoutMs = 100;
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kDelay;
    fault.value = 80;
    m_server->SetFault(fault);
    client = Connected(timeoutMs);
    for (int i = 0; i < 12; ++i) {
        call(i);
    }
}

// Signals that interrupt a connect waiting for room in the registry's backlog, or a call's
// waits, sends and receives, end nothing: each is made again (the connect with the time it
// has left). The request is larger than the socket's buffer and the registry reads it
// slowly, so that it goes out in many short writes; the answer comes back as large.
TEST_F(IPCClientTest, SignalsEndNeitherConnectNorCall) {
    const std::string path = m_directory + "/busy";
    sockaddr_un address;
    const int listener = BoundSocket(path, address);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 0), 0);
    const std::vector<int> queued = FillBacklog(address);
    IPCClient waiting(path);
    boost::system::error_code error;
    EXPECT_GE(RunUnderSignals([&] { error = waiting.Connect(); },
                              [&] { close(accept(listener, nullptr, nullptr)); }),
              50u);
    EXPECT_FALSE(error) << error.message();
    for (int fd : queued) {
        close(fd);
    }
    close(listener);
    unlink(path.c_str());

    const std::string large(1024 * 1024, 'q');
    std::unique_ptr<IPCClient> client = Connected();
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kSlowRead;
    fault.value = 2;
    for (int delay : {0, 200}) {
        m_server->SetFault(fault);
        ByteString parameters[4] = {large.c_str(), "b", "c", "d"};
        int32_t code = 1;
        RunUnderSignals([&] { code = Call(*client, parameters); });
        EXPECT_EQ(code, 0) << delay;
        EXPECT_TRUE(parameters[0] == ByteString(("R:" + large).c_str())) << delay;
        fault.kind = RegistryServer::FaultKind::kDelay;  // then a wait for the answer
        fault.value = static_cast<uint32_t>(delay);
    }
}

// A deadline that passes just as the answer arrives: the call either took the answer (code
// 0, parameters replaced) or timed out (-314730, parameters as they were), never a mix.
TEST_F(IPCClientTest, ADeadlineAtTheAnswerGivesOneOutcome) {
    RegistryServer::Fault fault;
    fault.kind = RegistryServer::FaultKind::kDelay;
    for (uint32_t i = 0; i < 40; ++i) {
        fault.value = 16 + i % 8;
        m_server->SetFault(fault);
        std::unique_ptr<IPCClient> client = Connected(20);
        ByteString parameters[4] = {"a", "b", "c", "d"};
        const int32_t code = Call(*client, parameters);
        if (code == 0) {
            EXPECT_TRUE(parameters[0] == ByteString("R:a")) << i;
        } else {
            EXPECT_EQ(code, kTimedOut) << i;
            EXPECT_TRUE(parameters[0] == ByteString("a")) << i;
        }
    }
}

}  // namespace
}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
