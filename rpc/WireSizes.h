// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The fixed sizes of the registry protocol's frames, named once for the client, the wire
// code and the development registry.
#pragma once

#include <cstdint>

namespace qv {
namespace portableRegistry {
namespace rpc {

// Integers on the wire are little-endian, of 2 or 4 bytes.
constexpr uint32_t kUInt16Bytes = 2;
constexpr uint32_t kUInt32Bytes = 4;
// A narrow string is its length with the NUL (4 bytes), its bytes and the NUL: 5 bytes more
// than its text. A string list is its count (4 bytes) and its strings.
constexpr uint32_t kNarrowOverheadBytes = kUInt32Bytes + 1;
// A message starts with its version (2 bytes) and its kind (4 bytes).
constexpr uint32_t kMessageHeaderBytes = kUInt16Bytes + kUInt32Bytes;
// Every frame starts with its frameLength: 4 bytes, little-endian, counting themselves.
constexpr uint32_t kFrameLengthBytes = kUInt32Bytes;
// The shortest frame taken as one: its frameLength and at least one byte of message.
constexpr uint32_t kMinFrameLength = kFrameLengthBytes + 1;
// The largest frame accepted; a larger frameLength is a malformed frame.
constexpr uint32_t kMaxFrameLength = 16u * 1024u * 1024u;

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
