// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The request flow of Run, its HTTP mapping and exception answers, and the lifecycle.
#include "plugin/Plugin.h"

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/RequestCodes.h"
#include "plugin/testing/FakeContext.h"
#include "plugin/testing/FakeRuntime.h"
#include "plugin/testing/PluginTestPeer.h"

namespace qv {
namespace variable {
namespace remoteconfig {
namespace {

using ::testing::ElementsAre;
using testing::FakeContext;
using testing::FakeRequest;
using testing::FakeRuntime;
using Vars = std::map<std::string, std::string>;

// What the fake registry does with each Send.
struct SenderScript {
    enum class Mode { kEcho, kCode, kBadAlloc, kOther };
    Mode mode = Mode::kEcho;
    int32_t code = 0;
    std::atomic<int> sends{0};     // Sends with a non-negative code (registry contacted)
    std::atomic<int> inFlight{0};  // more than 1 would mean the sender lock failed
    std::atomic<int> overlapped{0};
    std::atomic<int> alive{0};  // senders made and not yet destroyed
    std::atomic<int> made{0};
};

class FakeSender : public IDataSender {
public:
    explicit FakeSender(SenderScript& script) : m_script(script) {
        ++m_script.alive;
        ++m_script.made;
    }
    ~FakeSender() override { --m_script.alive; }

    void Send(const ArgumentList& arguments, const zil::ByteString& operation,
              zil::ByteString& output, StatusRecord& status) override {
        if (status.IsError()) {
            return;
        }
        if (++m_script.inFlight > 1) {
            ++m_script.overlapped;
        }
        ++m_script.sends;
        struct Leave {
            std::atomic<int>& n;
            ~Leave() { --n; }
        } leave{m_script.inFlight};
        switch (m_script.mode) {
            case SenderScript::Mode::kBadAlloc:
                throw std::bad_alloc();
            case SenderScript::Mode::kOther:
                throw std::runtime_error("registry");
            case SenderScript::Mode::kCode:
                status.SetCode(m_script.code);
                output = "text";
                return;
            case SenderScript::Mode::kEcho:
                output = operation;
                for (const zil::ByteString& argument : arguments) {
                    output.append(zil::ByteString("\n"));
                    output.append(argument);
                }
                return;
        }
    }

private:
    SenderScript& m_script;
};

struct Fixture {
    SenderScript script;
    int starts = 0;
    int stops = 0;
    bool failMake = false;
    bool failStart = false;
    std::unique_ptr<Plugin> plugin;

    Fixture() {
        PluginServices services;
        services.makeSender = [this]() -> std::unique_ptr<IDataSender> {
            if (failMake) {
                throw std::bad_alloc();
            }
            return std::make_unique<FakeSender>(script);
        };
        services.startAdvertisement = [this]() {
            ++starts;
            if (failStart) {
                throw std::runtime_error("advertise");
            }
        };
        services.stopAdvertisement = [this]() { ++stops; };
        plugin = std::make_unique<Plugin>(services);
    }
};

struct Answer {
    std::vector<int32_t> statusCalls;
    std::vector<std::string> writes;
    std::vector<std::string> asked;
    std::string Body() const { return writes.size() == 1 ? writes[0] : "<not one write>"; }
};

Answer RunRequest(Plugin& plugin, FakeContext& context, Vars vars) {
    static std::atomic<uint32_t> nextHandle{5000};
    const uint32_t handle = ++nextHandle;
    FakeRequest& request = FakeRuntime::Open(handle, std::move(vars));
    plugin.Run(&context, handle);
    return Answer{request.statusCalls, request.writes, request.NamesAsked()};
}

Answer RunRequest(Plugin& plugin, const std::string& operation, Vars vars = {}) {
    FakeContext context(operation, 77);
    return RunRequest(plugin, context, std::move(vars));
}

const Vars kVersions = {{"X_QV_CLIENT_SIDE_VERSION", "1"}, {"X_QV_OLDEST_COMPATIBLE_VERSION", "2"}};
const Vars kClose = {{"X_QV_LIBRARY_PATH_NAME", "l"},
                     {"X_QV_FUNC_NAME", "f"},
                     {"X_QV_CLASS_NAME", "c"},
                     {"X_QV_CALLING_CONVENTION", "cc"}};

// Each row: one request and the HTTP status (none for 0) and body it is answered with.
TEST(PluginRunTest, EveryHttpMappingRow) {
    Fixture f;
    f.plugin->Init();
    const Vars resolve = {{"X_QV_TAG", "t"}, {"X_QV_CONFIGURED_CLASS", "c"}};
    const Vars oneVersion = {{"X_QV_CLIENT_SIDE_VERSION", "1"}};
    struct Row {
        const char* what;
        const char* operation;
        const Vars* vars;
        bool echo;  // the registry echoes the list, or answers with `code` and "text"
        int32_t code;
        int32_t http;  // 0: no status set
        const char* body;
    } const rows[] = {
        {"answered", "check_version_compatibility", &kVersions, true, 0, 0,
         "0\tcheck_version_compatibility\n1\n2"},
        {"variable absent", "check_version_compatibility", &oneVersion, true, 0, 400, "-356006\t"},
        {"unknown operation", "no_such_operation", &kVersions, true, 0, 501, "-2147467263\t"},
        {"registry code 5", "resolve_class_and_url", &resolve, false, 5, 500, "5\ttext"},
        {"registry time-out", "resolve_class_and_url", &resolve, false, -314730, 500,
         "-314730\ttext"},
        {"registry code -1", "resolve_class_and_url", &resolve, false, -1, 500, "-1\ttext"},
        {"registry code 0", "check_version_compatibility", &kVersions, false, 0, 0, "0\ttext"},
    };
    int sends = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        f.script.mode = row.echo ? SenderScript::Mode::kEcho : SenderScript::Mode::kCode;
        f.script.code = row.code;
        Answer answer = RunRequest(*f.plugin, row.operation, *row.vars);
        EXPECT_EQ(answer.statusCalls,
                  row.http ? std::vector<int32_t>{row.http} : std::vector<int32_t>{});
        EXPECT_EQ(answer.Body(), row.body);
        sends += row.http == 0 || row.http == 500 ? 1 : 0;
        EXPECT_EQ(f.script.sends, sends);  // the registry is contacted only for a full list
    }
    f.script.mode = SenderScript::Mode::kEcho;
    // Every operation is found: without its variables each answers 400, not 501.
    for (const char* operation :
         {"check_version_compatibility", "resolve_class_and_url", "register_class_and_url",
          "io_object_proxied", "close_session", "invoke_method", "access_property"}) {
        EXPECT_THAT(RunRequest(*f.plugin, operation).statusCalls, ElementsAre(400)) << operation;
    }
    // An unknown operation reads nothing but the Accept header.
    EXPECT_THAT(RunRequest(*f.plugin, "no_such_operation", kVersions).asked,
                ElementsAre("X_QV_ACCEPT"));

    FakeContext noSession("close_session");
    noSession.toThrow = FakeContext::Throw::kUnableToConvert;
    Answer session = RunRequest(*f.plugin, noSession, {});
    EXPECT_THAT(session.statusCalls, ElementsAre(500));
    EXPECT_EQ(session.Body(), "-356020\t");
    EXPECT_EQ(f.script.overlapped, 0);
}

TEST(PluginRunTest, AcceptHeaderAndOperationNames) {
    Fixture f;
    f.plugin->Init();
    for (const char* html : {"text/html", "TEXT/HTML", "Text/Html"}) {
        FakeContext context("close_session", 1);
        Vars vars = kVersions;
        vars["X_QV_ACCEPT"] = html;
        Answer refused = RunRequest(*f.plugin, context, vars);
        EXPECT_THAT(refused.statusCalls, ElementsAre(406));
        EXPECT_EQ(refused.Body(), "-356007\t");
        EXPECT_THAT(refused.asked, ElementsAre("X_QV_ACCEPT"));  // no handler ran
        EXPECT_EQ(context.sessionCalls, 0);
    }
    for (const std::string& other : std::vector<std::string>{
             "text/html; charset=utf-8", "text/plain", "", "text/html,text/plain",
             std::string("text/html\0;q=0", 14), std::string("\0", 1)}) {
        Vars vars = kVersions;
        vars["X_QV_ACCEPT"] = other;
        Answer served = RunRequest(*f.plugin, "check_version_compatibility", vars);
        EXPECT_TRUE(served.statusCalls.empty()) << other;
        EXPECT_EQ(served.Body(), "0\tcheck_version_compatibility\n1\n2") << other;
    }
    // The table finds any spelling; the registry gets the name as the request wrote it.
    Answer mixed = RunRequest(*f.plugin, "Close_Session", kClose);
    EXPECT_EQ(mixed.Body(), "0\tClose_Session\n77\nl\nf\nc\ncc");
    Answer upper = RunRequest(*f.plugin, "ACCESS_PROPERTY",
                              {{"ignoreErrors", "1"}, {"argc", "0"}, {"numberOfBatches", "0"}});
    EXPECT_EQ(upper.Body(), "0\tACCESS_PROPERTY\n77\n1\n0\n0");
    Answer prefix = RunRequest(*f.plugin, "close_sessio", kClose);
    EXPECT_THAT(prefix.statusCalls, ElementsAre(501));
}

TEST(PluginRunTest, ExceptionsAnswerFixedBodiesAndReleaseTheSenderLock) {
    Fixture f;
    f.plugin->Init();
    // Out of memory answers "2", anything else "42"; from the sender or the host's context
    // (there not even a std::exception).
    struct Row {
        SenderScript::Mode mode;
        FakeContext::Throw context;
        const char* body;
    } const rows[] = {{SenderScript::Mode::kBadAlloc, FakeContext::Throw::kNothing, "2"},
                      {SenderScript::Mode::kOther, FakeContext::Throw::kNothing, "42"},
                      {SenderScript::Mode::kEcho, FakeContext::Throw::kBadAlloc, "2"},
                      {SenderScript::Mode::kEcho, FakeContext::Throw::kOther, "42"}};
    for (const Row& row : rows) {
        f.script.mode = row.mode;
        FakeContext context("close_session", 1);
        context.toThrow = row.context;
        Answer thrown = RunRequest(*f.plugin, context, kClose);
        EXPECT_THAT(thrown.statusCalls, ElementsAre(500)) << row.body;
        EXPECT_THAT(thrown.writes, ElementsAre(row.body));
    }

    // Another thread gets the sender lock and is served normally.
    f.script.mode = SenderScript::Mode::kEcho;
    Answer next;
    std::thread([&] {
        next = RunRequest(*f.plugin, "check_version_compatibility", kVersions);
    }).join();
    EXPECT_TRUE(next.statusCalls.empty());
    EXPECT_EQ(next.Body(), "0\tcheck_version_compatibility\n1\n2");
}

// Before Init, after Finalize and after a failed Init every request answers the transport
// failure code; a failed Init undoes its part-way start and the next Init retries.
TEST(PluginLifecycleTest, InitFinalizeInitAndFailedInits) {
    Fixture f;
    auto served = [&f] {
        return RunRequest(*f.plugin, "check_version_compatibility", kVersions).Body() ==
               "0\tcheck_version_compatibility\n1\n2";
    };
    Answer early = RunRequest(*f.plugin, "check_version_compatibility", kVersions);
    EXPECT_THAT(early.statusCalls, ElementsAre(500));
    EXPECT_EQ(early.Body(), "-314899\t");

    f.failMake = true;
    f.plugin->Init();
    EXPECT_FALSE(f.plugin->IsInitialised());
    EXPECT_EQ(f.starts, 0);
    f.failMake = false;
    f.failStart = true;
    f.plugin->Init();
    EXPECT_FALSE(f.plugin->IsInitialised());
    EXPECT_EQ(f.stops, 1);  // the part-way start was undone
    EXPECT_EQ(f.script.alive, 0);
    EXPECT_FALSE(served());

    f.failStart = false;
    f.plugin->Init();
    f.plugin->Init();
    EXPECT_TRUE(f.plugin->IsInitialised());
    EXPECT_EQ(f.script.made, 2);
    EXPECT_EQ(f.starts, 2);
    EXPECT_TRUE(served());

    f.plugin->Finalize();
    EXPECT_EQ(f.script.alive, 0);
    EXPECT_EQ(f.stops, 2);
    EXPECT_EQ(RunRequest(*f.plugin, "check_version_compatibility", kVersions).Body(), "-314899\t");
    f.plugin->Init();
    EXPECT_EQ(f.script.alive, 1);
    EXPECT_TRUE(served());
}

TEST(PluginRunTest, ConcurrentRequestsGetTheirOwnAnswers) {
    Fixture f;
    f.plugin->Init();
    constexpr int kThreads = 8;
    constexpr int kRequests = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRequests; ++r) {
                const std::string a = std::to_string(t) + "-" + std::to_string(r);
                Answer answer = RunRequest(*f.plugin, "resolve_class_and_url",
                                           {{"X_QV_TAG", a}, {"X_QV_CONFIGURED_CLASS", "c" + a}});
                if (answer.Body() != "0\tresolve_class_and_url\n" + a + "\nc" + a ||
                    !answer.statusCalls.empty()) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(f.script.sends, kThreads * kRequests);
    EXPECT_EQ(f.script.overlapped, 0);
}

}  // namespace
}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
