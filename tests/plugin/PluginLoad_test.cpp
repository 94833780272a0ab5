// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The shipped plug-in loaded with dlopen by a separate executable that plays the host: its
// entry points, the request flow through libws_runtime.so.13, and an UnableToConvert
// thrown by this executable's context and caught inside the plug-in.
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/ws_runtime/RequestTable.h"
#include "plugin/EntryPoints.h"
#include "qv/zil/Exceptions.h"

namespace {

using qv::wsruntime::RequestTable;
using qv::wsruntime::RequestVariables;

class HostContext : public qv::wsruntime::IRequestContext {
public:
    explicit HostContext(const char* operation) : m_operation(qv::zil::ByteString(operation)) {}
    int32_t GetInt64Value(const qv::zil::WideString&, int64_t& value) override {
        if (!hasSession) {
            throw qv::zil::exception::UnableToConvert();
        }
        value = -5;
        return 0;
    }
    int32_t ReservedSlot1() override { return 0; }
    int32_t ReservedSlot2() override { return 0; }
    const qv::zil::WideString* GetOperationName() override { return &m_operation; }
    bool hasSession = false;

private:
    qv::zil::WideString m_operation;
};

// The library stays loaded, as in a host: its static state lives until the process ends.
TEST(LoadedPlugin, EntryPointsAndRequestsAcrossTheLibraryBoundary) {
    void* library = dlopen(QV_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = [library](const char* name) {
        void* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    };
    const auto init = reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvaneInit"));
    const auto run = reinterpret_cast<QvPluginRunEntry>(entry("qv_variable_iotolvaneRun"));
    const auto pause = reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvanePause"));
    const auto resume = reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvaneResume"));
    const auto finalize =
        reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvaneFinalize"));
    // One request through Run: "status|body".
    const auto request = [run](HostContext& context, const RequestVariables& variables) {
        const uint32_t handle = RequestTable::Open(variables);
        run(&context, handle);
        const RequestTable::Response response = RequestTable::Close(handle);
        return std::to_string(response.status) + "|" + response.body;
    };

    RequestVariables none;
    HostContext unknown("no_such_operation");
    EXPECT_EQ("500|-314899\t", request(unknown, none));
    pause();
    init();
    resume();
    EXPECT_EQ("501|-2147467263\t", request(unknown, none));
    HostContext close("CLOSE_SESSION");
    EXPECT_EQ("500|-356020\t", request(close, none));  // caught by its exact type
    close.hasSession = true;
    EXPECT_EQ("400|-356006\t", request(close, none));
    RequestVariables html;
    html.AddHeader("X-Qv-Accept", "Text/HTML");
    EXPECT_EQ("406|-356007\t", request(close, html));
    pause();
    finalize();
    EXPECT_EQ("500|-314899\t", request(unknown, none));
    init();
    EXPECT_EQ("501|-2147467263\t", request(unknown, none));
    finalize();
    EXPECT_EQ(qv::wsruntime::internal::OpenRequestCount(), 0u);
}

}  // namespace
