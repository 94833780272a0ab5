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

#include "plugin/testing/FakeContext.h"
#include "plugin/testing/FakeRuntime.h"

namespace qv::variable::remoteconfig {
namespace {

using ::testing::ElementsAre;
using testing::FakeContext;
using testing::FakeRequest;
using testing::FakeRuntime;
using Vars = std::map<std::string, std::string>;

// The registry as the plug-in sees it: echoes the operation and the list, or answers with
// `code` and "text", or throws.
struct FakeSender : IDataSender {
    enum class Mode { kEcho, kCode, kBadAlloc, kOther };
    struct Script {
        Mode mode = Mode::kEcho;
        int32_t code = 0;
        std::atomic<int> sends{0};  // Sends with a non-negative code (registry contacted)
        std::atomic<int> inFlight{0};
        std::atomic<int> overlapped{0};  // Sends that ran while another one did
        std::atomic<int> alive{0};       // senders made and not yet destroyed
        std::atomic<int> made{0};
    };
    explicit FakeSender(Script& s) : script(s) {
        ++script.alive;
        ++script.made;
    }
    ~FakeSender() override { --script.alive; }

    void Send(const ArgumentList& arguments, const zil::ByteString& operation,
              zil::ByteString& output, StatusRecord& status) override {
        if (status.IsError()) {
            return;
        }
        script.overlapped += ++script.inFlight > 1 ? 1 : 0;
        ++script.sends;
        output = operation;
        for (const zil::ByteString& argument : arguments) {
            output.append(1, '\n');
            output.append(argument);
        }
        std::this_thread::yield();  // gives another Send the chance to overlap this one
        --script.inFlight;
        if (script.mode == Mode::kBadAlloc) {
            throw std::bad_alloc();
        } else if (script.mode == Mode::kOther) {
            throw std::runtime_error("registry");
        } else if (script.mode == Mode::kCode) {
            status.SetCode(script.code);
            output = "text";
        }
    }
    Script& script;
};

struct Fixture {
    FakeSender::Script script;
    int starts = 0;
    int stops = 0;
    bool failMake = false;
    bool failStart = false;
    Plugin plugin{PluginServices{[this]() -> std::unique_ptr<IDataSender> {
                                     if (failMake) {
                                         throw std::bad_alloc();
                                     }
                                     return std::make_unique<FakeSender>(script);
                                 },
                                 [this] {
                                     ++starts;
                                     if (failStart) {
                                         throw std::runtime_error("advertise");
                                     }
                                 },
                                 [this] { ++stops; }}};
};

struct Answer {
    std::vector<int32_t> statusCalls;
    std::string body;  // "<not one write>" unless exactly one
    std::vector<std::string> asked;
};

Answer RunRequest(Plugin& plugin, FakeContext& context, Vars vars) {
    static std::atomic<uint32_t> nextHandle{5000};
    const uint32_t handle = ++nextHandle;
    FakeRequest& request = FakeRuntime::Open(handle, std::move(vars));
    plugin.Run(&context, handle);
    return Answer{request.statusCalls,
                  request.writes.size() == 1 ? request.writes[0] : "<not one write>",
                  request.NamesAsked()};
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
const char kVersionsAnswer[] = "0\tcheck_version_compatibility\n1\n2";

// Each row: one request and the HTTP status (none for 0) and body it is answered with; the
// registry is contacted only for a complete list.
TEST(PluginRunTest, EveryHttpMappingRow) {
    Fixture f;
    f.plugin.Init();
    const Vars resolve = {{"X_QV_TAG", "t"}, {"X_QV_CONFIGURED_CLASS", "c"}};
    const Vars oneVersion = {{"X_QV_CLIENT_SIDE_VERSION", "1"}};
    const struct {
        const char* operation;
        const Vars* vars;
        FakeSender::Mode mode;
        int32_t code;
        int32_t http;  // 0: no status set
        const char* body;
    } rows[] = {
        {"check_version_compatibility", &kVersions, FakeSender::Mode::kEcho, 0, 0, kVersionsAnswer},
        {"check_version_compatibility", &oneVersion, FakeSender::Mode::kEcho, 0, 400, "-356006\t"},
        {"no_such_operation", &kVersions, FakeSender::Mode::kEcho, 0, 501, "-2147467263\t"},
        {"resolve_class_and_url", &resolve, FakeSender::Mode::kCode, 5, 500, "5\ttext"},
        {"resolve_class_and_url", &resolve, FakeSender::Mode::kCode, -314730, 500, "-314730\ttext"},
        {"resolve_class_and_url", &resolve, FakeSender::Mode::kCode, -1, 500, "-1\ttext"},
        {"check_version_compatibility", &kVersions, FakeSender::Mode::kCode, 0, 0, "0\ttext"},
    };
    int sends = 0;
    for (const auto& row : rows) {
        f.script.mode = row.mode;
        f.script.code = row.code;
        Answer answer = RunRequest(f.plugin, row.operation, *row.vars);
        EXPECT_EQ(answer.statusCalls,
                  row.http ? std::vector<int32_t>{row.http} : std::vector<int32_t>{})
            << row.body;
        EXPECT_EQ(answer.body, row.body);
        sends += row.http == 0 || row.http == 500 ? 1 : 0;
        EXPECT_EQ(f.script.sends, sends) << row.body;
    }
    f.script.mode = FakeSender::Mode::kEcho;
    // Every operation is found: without its variables each answers 400, not 501.
    for (const char* operation :
         {"check_version_compatibility", "resolve_class_and_url", "register_class_and_url",
          "io_object_proxied", "close_session", "invoke_method", "access_property"}) {
        EXPECT_THAT(RunRequest(f.plugin, operation).statusCalls, ElementsAre(400)) << operation;
    }
    // An unknown operation reads nothing but the Accept header.
    EXPECT_THAT(RunRequest(f.plugin, "no_such_operation", kVersions).asked,
                ElementsAre("X_QV_ACCEPT"));
}

// "text/html" in any case, and only as the whole value, is refused before any handler runs;
// the table finds any spelling of a name, and the registry gets it as the request wrote it.
TEST(PluginRunTest, AcceptHeaderAndOperationNames) {
    Fixture f;
    f.plugin.Init();
    for (const char* html : {"text/html", "TEXT/HTML", "Text/Html"}) {
        FakeContext context("close_session", 1);
        Vars vars = kVersions;
        vars["X_QV_ACCEPT"] = html;
        Answer refused = RunRequest(f.plugin, context, vars);
        EXPECT_THAT(refused.statusCalls, ElementsAre(406));
        EXPECT_EQ(refused.body, "-356007\t");
        EXPECT_THAT(refused.asked, ElementsAre("X_QV_ACCEPT"));
        EXPECT_EQ(context.sessionCalls, 0);
    }
    for (const std::string& other : std::vector<std::string>{
             "text/html; charset=utf-8", "text/plain", "", "text/html,text/plain",
             std::string("text/html\0;q=0", 14), std::string("\0", 1)}) {
        Vars vars = kVersions;
        vars["X_QV_ACCEPT"] = other;
        Answer served = RunRequest(f.plugin, "check_version_compatibility", vars);
        EXPECT_TRUE(served.statusCalls.empty()) << other;
        EXPECT_EQ(served.body, kVersionsAnswer) << other;
    }
    EXPECT_EQ(RunRequest(f.plugin, "Close_Session", kClose).body,
              "0\tClose_Session\n77\nl\nf\nc\ncc");
    EXPECT_EQ(RunRequest(f.plugin, "ACCESS_PROPERTY",
                         {{"ignoreErrors", "1"}, {"argc", "0"}, {"numberOfBatches", "0"}})
                  .body,
              "0\tACCESS_PROPERTY\n77\n1\n0\n0");
    EXPECT_THAT(RunRequest(f.plugin, "close_sessio", kClose).statusCalls, ElementsAre(501));
}

// Out of memory answers "2", anything else "42"; from the sender or the host's context
// (there not even a std::exception). Another thread is then served normally.
TEST(PluginRunTest, ExceptionsAnswerFixedBodiesAndReleaseTheSenderLock) {
    Fixture f;
    f.plugin.Init();
    const struct {
        FakeSender::Mode mode;
        FakeContext::Throw context;
        const char* body;
    } rows[] = {{FakeSender::Mode::kBadAlloc, FakeContext::Throw::kNothing, "2"},
                {FakeSender::Mode::kOther, FakeContext::Throw::kNothing, "42"},
                {FakeSender::Mode::kEcho, FakeContext::Throw::kBadAlloc, "2"},
                {FakeSender::Mode::kEcho, FakeContext::Throw::kOther, "42"}};
    for (const auto& row : rows) {
        f.script.mode = row.mode;
        FakeContext context("close_session", 1);
        context.toThrow = row.context;
        Answer thrown = RunRequest(f.plugin, context, kClose);
        EXPECT_THAT(thrown.statusCalls, ElementsAre(500)) << row.body;
        EXPECT_EQ(thrown.body, row.body);
    }
    f.script.mode = FakeSender::Mode::kEcho;
    Answer next;
    std::thread([&] {
        next = RunRequest(f.plugin, "check_version_compatibility", kVersions);
    }).join();
    EXPECT_TRUE(next.statusCalls.empty());
    EXPECT_EQ(next.body, kVersionsAnswer);
}

// Before Init, after Finalize and after a failed Init every request answers the transport
// failure code; a failed Init undoes its part-way start and the next Init retries; a second
// Init changes nothing.
TEST(PluginLifecycleTest, InitFinalizeInitAndFailedInits) {
    Fixture f;
    const auto answer = [&f] {
        return RunRequest(f.plugin, "check_version_compatibility", kVersions).body;
    };
    EXPECT_EQ(answer(), "-314899\t");
    f.failMake = true;
    f.plugin.Init();
    EXPECT_EQ(f.starts, 0);
    f.failMake = false;
    f.failStart = true;
    f.plugin.Init();
    EXPECT_FALSE(f.plugin.IsInitialised());
    EXPECT_EQ(f.stops, 1);  // the part-way start was undone
    EXPECT_EQ(f.script.alive, 0);
    EXPECT_EQ(answer(), "-314899\t");

    f.failStart = false;
    f.plugin.Init();
    f.plugin.Init();
    EXPECT_EQ(f.script.made, 2);
    EXPECT_EQ(f.starts, 2);
    EXPECT_EQ(answer(), kVersionsAnswer);
    f.plugin.Finalize();
    EXPECT_EQ(f.script.alive, 0);
    EXPECT_EQ(f.stops, 2);
    EXPECT_EQ(answer(), "-314899\t");
    f.plugin.Init();
    EXPECT_EQ(f.script.alive, 1);
    EXPECT_EQ(answer(), kVersionsAnswer);
}

// Requests on several threads at once each get their own answer, and one at a time talks
// to the registry.
TEST(PluginRunTest, ConcurrentRequestsGetTheirOwnAnswers) {
    Fixture f;
    f.plugin.Init();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < 40; ++r) {
                const std::string a = std::to_string(t) + "-" + std::to_string(r);
                Answer answer = RunRequest(f.plugin, "resolve_class_and_url",
                                           {{"X_QV_TAG", a}, {"X_QV_CONFIGURED_CLASS", "c" + a}});
                wrong += answer.body == "0\tresolve_class_and_url\n" + a + "\nc" + a &&
                                 answer.statusCalls.empty()
                             ? 0
                             : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(f.script.sends, 8 * 40);
    EXPECT_EQ(f.script.overlapped, 0);
}

// The host calls the context by slot position: GetInt64Value must be slot 0 and
// GetOperationName slot 3, with nothing virtual before them.
TEST(RequestContextLayoutTest, SlotsZeroAndThreeByPosition) {
    FakeContext context("close_session", 123);
    wsruntime::IRequestContext* base = &context;
    void** table = *reinterpret_cast<void***>(base);
    using GetInt64 = int32_t (*)(wsruntime::IRequestContext*, const zil::WideString&, int64_t&);
    using GetName = const zil::WideString* (*)(wsruntime::IRequestContext*);
    int64_t value = 0;
    reinterpret_cast<GetInt64>(table[0])(base, zil::WideString(L"session"), value);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(reinterpret_cast<GetName>(table[3])(base), context.GetOperationName());
}

}  // namespace
}  // namespace qv::variable::remoteconfig
