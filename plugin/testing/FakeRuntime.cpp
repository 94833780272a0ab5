// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/testing/FakeRuntime.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/ws_runtime/WsRuntime.h"

namespace qv::variable::remoteconfig::testing {

namespace {
std::mutex g_lock;
std::map<uint32_t, FakeRequest> g_requests;  // nodes stay put while others are added
}  // namespace

FakeRequest& FakeRuntime::Open(uint32_t handle, std::map<std::string, std::string> variables) {
    std::lock_guard<std::mutex> guard(g_lock);
    FakeRequest& request = g_requests[handle];
    request = FakeRequest();
    request.variables = std::move(variables);
    return request;
}

FakeRequest& FakeRuntime::Get(uint32_t handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_requests[handle];
}

}  // namespace qv::variable::remoteconfig::testing

using qv::variable::remoteconfig::testing::FakeRequest;
using qv::variable::remoteconfig::testing::FakeRuntime;

// As the host runtime: with a buffer of *size bytes it copies as much of the value as fits,
// with a NUL, and stores the full length plus one in *size.
extern "C" int32_t ReadRequestVariable_C_REST_QV_GXWS_(uint32_t handle, const char* name,
                                                       char* buffer, uint32_t* size) {
    FakeRequest& request = FakeRuntime::Get(handle);
    request.reads.push_back({name, buffer == nullptr, *size});
    auto found = request.variables.find(name);
    if (found == request.variables.end()) {
        *size = 0;
        return -1;
    }
    const uint32_t needed = static_cast<uint32_t>(found->second.size()) + 1;
    if (buffer != nullptr && *size != 0) {
        const uint32_t copied = std::min(*size, needed);
        std::memcpy(buffer, found->second.c_str(), copied - 1);
        buffer[copied - 1] = '\0';
    }
    *size = needed;
    auto change = request.changeAfterSizing.find(name);
    if (buffer == nullptr && change != request.changeAfterSizing.end()) {
        if (change->second.empty()) {
            request.variables.erase(found);
        } else {
            found->second = change->second.front();
        }
        request.changeAfterSizing.erase(change);
    }
    return 0;
}

extern "C" int32_t SetHTTPResponseCode_QV_GXWS_(uint32_t handle, int32_t status) {
    FakeRuntime::Get(handle).statusCalls.push_back(status);
    return 0;
}

extern "C" int32_t WriteOutput_C_REST_QV_GXWS_(uint32_t handle, const char* data, uint32_t length) {
    FakeRuntime::Get(handle).writes.emplace_back(data, length);
    return 0;
}
