// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The status codes that the plug-in itself sets, and the HTTP status it answers each final
// code with. Pure functions; usable from any thread.
#pragma once

#include <cstdint>

#include "qv/zil/Exceptions.h"
#include "rpc/RegistryCallCodes.h"

namespace qv {
namespace variable {
namespace remoteconfig {

// The request names a variable that it does not carry (HTTP 400).
constexpr int32_t kVariableAbsent = -356006;
// The request's Accept header refuses text/html (HTTP 406).
constexpr int32_t kAcceptsOnlyHtml = -356007;
// The session value cannot be read from the request context.
constexpr int32_t kSessionUnobtainable = -356020;
// A variable is asked for without a name.
constexpr int32_t kVariableWithoutName = -356024;
// The operation name is not in the operation table: "not implemented" (HTTP 501), the
// foundation's code for what is not implemented.
constexpr int32_t kUnknownOperation = zil::exception::kNotImplementedCode;
// Run without a data sender (before Init or after Finalize). The caller sees the registry
// as unreachable, so this is the transport failure's code under the plug-in's name.
constexpr int32_t kNotInitialised = portableRegistry::rpc::kTransportFailure;

// 0 for code 0 (no status is set); 400, 406, 501 for their codes; 500 for any other.
int32_t HttpStatusForCode(int32_t code);

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
