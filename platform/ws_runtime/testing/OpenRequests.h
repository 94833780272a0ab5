// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// What tests and the leak check read of the request table: how many requests are open.
// Defined in RequestTable.cpp and exported by the library; any thread.
#pragma once

#include <cstdint>

#include "platform/ws_runtime/WsRuntime.h"

namespace qv {
namespace wsruntime {
namespace internal {

// Number of requests opened and not yet closed.
QV_WS_RUNTIME_API uint32_t OpenRequestCount();

}  // namespace internal
}  // namespace wsruntime
}  // namespace qv
