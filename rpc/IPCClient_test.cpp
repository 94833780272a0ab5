// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/IPCClient.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

#include "tools/registry/RegistryServer.h"

namespace qv::portableRegistry::rpc {
namespace {

using devtools::RegistryServer;
using variable::remoteconfig::StatusRecord;
using zil::ByteString;
using Clock = std::chrono::steady_clock;
using Kind = RegistryServer::FaultKind;

RegistryServer::Fault MakeFault(Kind kind, uint32_t value = 0, ByteString bytes = ByteString()) {
    RegistryServer::Fault fault;
    fault.kind = kind;
    fault.value = value;
    fault.bytes = bytes;
    return fault;
}

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A Unix stream socket bound at path: refusing while it does not listen; with listen(0)
// and Fill, a registry whose backlog is full, so that one more blocking connect waits.
struct Listener {
    explicit Listener(const std::string& path) : fd(socket(AF_UNIX, SOCK_STREAM, 0)) {
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    ~Listener() {
        for (int queued : backlog) {
            close(queued);
        }
        close(fd);
        unlink(address.sun_path);
    }
    void Fill() {
        EXPECT_EQ(listen(fd, 0), 0);
        for (int queued = 0; queued >= 0;) {
            queued = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            backlog.push_back(queued);
            if (connect(queued, reinterpret_cast<const sockaddr*>(&address), sizeof(address))) {
                EXPECT_EQ(errno, EAGAIN);
                break;
            }
        }
    }
    int fd;
    sockaddr_un address{};
    std::vector<int> backlog;
};

// Runs `body` on a thread of its own while SIGUSR1, caught by a handler installed without
// SA_RESTART, interrupts that thread every millisecond or two, so that each blocking call it
// makes (connect, poll, send, recv) sees EINTR again and again. `release` runs on the test's
// thread once 50 signals were taken. Returns how many signals were taken.
std::atomic<uint32_t> g_signalsTaken{0};

uint32_t RunUnderSignals(
    const std::function<void()>& body, const std::function<void()>& release = [] {}) {
    struct sigaction action {};
    action.sa_handler = [](int) { g_signalsTaken.fetch_add(1, std::memory_order_relaxed); };
    struct sigaction previous {};
    sigaction(SIGUSR1, &action, &previous);
    g_signalsTaken = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body();
        done = true;
    });
    for (bool released = false; !done;) {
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

class IPCClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-rpc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_path = m_directory + "/registry";
        // Answers "R:" before every parameter and "ret" as the return value, after flagging
        // m_flagged's call as the watchdog would.
        m_server.reset(new RegistryServer(m_path, [this](const RequestMessage& request) {
            if (IPCClient* client = m_flagged.load()) {
                client->OnTimeout(boost::system::error_code());
            }
            RegistryServer::Reply reply;
            reply.returnValue = "ret";
            for (uint32_t i = 0; i < request.GetParameterCount(); ++i) {
                reply.parameters.push_back(ByteString("R:") + request.GetParameter(i));
            }
            return reply;
        }));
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
        ByteString returnValue("unset");
        StatusRecord status;
        client.Invoke(0, parameters ? parameters : local, 4, returnValue, status);
        return status.code;
    }

    // A call that must end within 10 s; if it does not, the registry is stopped to end it.
    int32_t BoundedCall(
        IPCClient& client, const std::function<void()>& meanwhile = [] {}) {
        std::future<int32_t> code = std::async(std::launch::async, [&] { return Call(client); });
        meanwhile();
        if (code.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the call did not end in time";
            m_server->Stop();  // closing the connection ends the call
        }
        return code.get();
    }

    std::string m_directory;
    std::string m_path;
    std::unique_ptr<RegistryServer> m_server;
    std::atomic<IPCClient*> m_flagged{nullptr};
};

TEST(IPCClientErrors, StatusCodeTableAndConnectFailures) {
    const std::pair<int, int32_t> table[] = {
        {EPIPE, -356060},  {ECONNREFUSED, -314707}, {ETIMEDOUT, -314730},   {EPERM, -314723},
        {EACCES, -314700}, {ECANCELED, -314727},    {EMEDIUMTYPE, -314899}, {ENOKEY, -314899}};
    for (const auto& [errnoValue, code] : table) {
        EXPECT_EQ(IPCClient::StatusCodeFromSystemError(
                      boost::system::error_code(errnoValue, boost::system::generic_category())),
                  code)
            << errnoValue;
    }
    // Asio's end of file is value 2 in its own category and maps like ENOENT.
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(boost::asio::error::eof), -314899);

    char pattern[] = "/tmp/qv-rpc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/registry";
    IPCClient client(path, 200);
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(client.Connect()), -314899);  // no file
    {
        Listener refusing(path);  // a socket file that nobody listens on
        EXPECT_EQ(IPCClient::StatusCodeFromSystemError(client.Connect()), -314707);
    }
    // The same client connects once a registry listens there.
    RegistryServer registry(path);
    registry.Start();
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(client.Connect()), -314703);  // EISCONN
    registry.Stop();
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
    EXPECT_TRUE(parameters[1] == ByteString("R:\0z", 4) && parameters[2] == ByteString("R:"));
    EXPECT_TRUE(returnValue == ByteString("ret"));
    client->Invoke(0, parameters, 4, returnValue, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(parameters[3] == ByteString("R:R:d"));
    EXPECT_EQ(m_server->ConnectionCount(), 1u);

    status.code = -7;  // a negative code on entry sends nothing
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
    struct Row {
        const char* what;
        Kind kind;
        uint32_t value;
        ByteString bytes;
        int32_t code;
        bool wholeFrameRead;
    } const rows[] = {
        {"closed after the request", Kind::kCloseAfterRead, 0, {}, -314899, false},
        {"frame length 4", Kind::kFrameLength, 4, {}, kMalformedAnswer, false},
        {"frame length 5", Kind::kFrameLength, 5, ByteString("\x01", 1), kMalformedAnswer, true},
        // Refused before anything is allocated for it.
        {"frame length past the limit", Kind::kFrameLength, kMaxFrameLength + 1,
         ByteString("\x0b\0\0\0", 4), kMalformedAnswer, false},
        {"body cut short", Kind::kCutShort, 20, {}, -314899, false},
        {"version 0x0101", Kind::kVersion, 0x0101, {}, kMalformedAnswer, true},
        {"kind 2", Kind::kKind, 2, {}, kMalformedAnswer, true},
        {"a request (kind 0)", Kind::kKind, 0, {}, kMalformedAnswer, true},
        {"bad name item", Kind::kRawBytes, 0, ByteString("\x0b\0\0\0\0\x01\x01\0\0\0\x07", 11),
         kMalformedAnswer, true},
        {"3 parameters", Kind::kParameterCount, 3, {}, kMalformedAnswer, true},
        {"5 parameters", Kind::kParameterCount, 5, {}, kMalformedAnswer, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_server->SetFault(MakeFault(row.kind, row.value, row.bytes));
        std::unique_ptr<IPCClient> client = Connected(5000);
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

// A registry that never answers: the call ends at its deadline whether the watchdog thread
// runs or not (the call's waits end there themselves) and closes its stream, so that the
// late answer is never read; a new client is served.
TEST_F(IPCClientTest, AHangingRegistryEndsTheCallAtItsDeadline) {
    for (const bool watchdog : {true, false}) {
        SCOPED_TRACE(watchdog ? "with the watchdog" : "without the watchdog");
        m_server->SetFault(MakeFault(Kind::kHang));
        std::unique_ptr<IPCClient> client = Connected(200);
        if (!watchdog) {
            client->Watchdog().Stop();
            client->Watchdog().Join();
        }
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(BoundedCall(*client), kTimedOut);
        EXPECT_GE(MillisecondsSince(start), 200);
        m_server->SetFault(RegistryServer::Fault());
        EXPECT_EQ(Call(*client), -314709);
    }
    ByteString parameters[4] = {"a", "b", "c", "d"};
    EXPECT_EQ(Call(*Connected(200), parameters), 0);
    EXPECT_TRUE(parameters[0] == ByteString("R:a"));
}

// The watchdog's flag (OnTimeout) ends a call that waits for its answer, whatever its own
// deadline. Once the answer is read the call's outcome stands even if the flag comes a moment
// later: the answer taken and code 0, or the time-out with the strings as they were, never both.
TEST_F(IPCClientTest, TheWatchdogsFlagEndsAWaitNotAnAnswerAlreadyRead) {
    std::unique_ptr<IPCClient> client = Connected();  // 60 s: only the flag ends the wait
    m_server->SetFault(MakeFault(Kind::kHang));
    EXPECT_EQ(BoundedCall(*client,
                          [&] {
                              while (m_server->RequestCount() == 0) {
                                  std::this_thread::yield();  // the call waits once it is read
                              }
                              client->OnTimeout(boost::system::error_code());
                          }),
              kTimedOut);

    m_server->SetFault(RegistryServer::Fault());
    for (int i = 0; i < 5; ++i) {
        client = Connected();
        m_flagged = client.get();  // flagged while the registry answers
        ByteString parameters[4] = {"a", "b", "c", "d"};
        const int32_t code = Call(*client, parameters);
        m_flagged = nullptr;
        EXPECT_TRUE(code == 0 ? parameters[0] == ByteString("R:a")
                              : code == kTimedOut && parameters[0] == ByteString("a"))
            << code << " " << parameters[0].c_str();
    }
}

// A registry whose backlog is full (alive but not accepting): a connect waits for room no
// longer than the call time-out (ETIMEDOUT: -314730); signals that interrupt the wait do not
// end it (it goes on with the time it has left), and it connects once the registry accepts.
TEST_F(IPCClientTest, AConnectWaitsForRoomInTheBacklogUntilItsTimeOut) {
    Listener stuck(m_directory + "/stuck");
    stuck.Fill();
    IPCClient client(m_directory + "/stuck", 200);
    const Clock::time_point start = Clock::now();
    std::future<boost::system::error_code> error =
        std::async(std::launch::async, [&] { return client.Connect(); });
    if (error.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the connect did not end at its time-out";
        close(accept(stuck.fd, nullptr, nullptr));  // room for the connect still waiting
    }
    EXPECT_EQ(IPCClient::StatusCodeFromSystemError(error.get()), kTimedOut);
    EXPECT_GE(MillisecondsSince(start), 200);

    IPCClient waiting(m_directory + "/stuck");
    boost::system::error_code connected;
    EXPECT_GE(RunUnderSignals([&] { connected = waiting.Connect(); },
                              [&] { close(accept(stuck.fd, nullptr, nullptr)); }),
              50u);
    EXPECT_FALSE(connected) << connected.message();
}

// Calls answered shortly before their deadline, one after another: the deadline of each
// passes while the next one waits, and must not end it (a flagged call notices the flag
// between two 100 ms slices of its wait). A call may run out of time on a loaded machine,
// but only by a deadline of its own.
TEST_F(IPCClientTest, NoStaleDeadlineHitsALaterCall) {
    m_server->SetFault(MakeFault(Kind::kDelay, 250));
    std::unique_ptr<IPCClient> client = Connected(300);
    for (int i = 0; i < 4; ++i) {
        const Clock::time_point start = Clock::now();
        const int32_t code = Call(*client);
        if (code == kTimedOut) {
            EXPECT_GE(MillisecondsSince(start), 300) << "call " << i;
            client = Connected(300);
        } else {
            EXPECT_EQ(code, 0) << "call " << i;
        }
    }
}

// Signals that interrupt a call's waits, sends and receives end nothing: each is made again.
// The request is larger than the socket's buffer and the registry reads it slowly, so that
// it goes out in many short writes; the answer comes back as large.
TEST_F(IPCClientTest, SignalsDoNotEndACall) {
    const std::string large(1024 * 1024, 'q');
    std::unique_ptr<IPCClient> client = Connected();
    for (const RegistryServer::Fault& fault :
         {MakeFault(Kind::kSlowRead, 2), MakeFault(Kind::kDelay, 200)}) {
        m_server->SetFault(fault);
        ByteString parameters[4] = {large.c_str(), "b", "c", "d"};
        int32_t code = 1;
        RunUnderSignals([&] { code = Call(*client, parameters); });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(parameters[0] == ByteString(("R:" + large).c_str()));
    }
}

}  // namespace
}  // namespace qv::portableRegistry::rpc
