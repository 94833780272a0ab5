// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The status codes that the registry client and the data sender set in a request's status
// record, each named once; the plug-in's own codes are in plugin/RequestCodes.h. The code of
// each single socket error is a row of the table in StatusCodeFromSystemError.cpp.
#pragma once

#include <cstdint>

namespace qv {
namespace portableRegistry {
namespace rpc {

// A value that cannot be encoded into the request or decoded from the answer.
constexpr int32_t kMarshallingFailure = -1;
// Any socket error without a row of its own, a connection closed by the peer, and any
// foundation failure while a message is parsed.
constexpr int32_t kTransportFailure = -314899;
// A short or malformed answer: a bad frame length, kind or parameter count.
constexpr int32_t kMalformedAnswer = -314898;
// No answer within the call's time-out (also the row of ETIMEDOUT).
constexpr int32_t kTimedOut = -314730;
// The peer closed the stream while a request was written (the row of EPIPE).
constexpr int32_t kBrokenPipe = -356060;
// The socket errors' codes lie in this range (kBrokenPipe excepted); each leaves a stream
// that carries nothing more. The range starts at the transport failure.
constexpr int32_t kSocketErrorLowest = kTransportFailure;
constexpr int32_t kSocketErrorHighest = -314700;

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
