// The fixed sizes of the registry protocol's frames, named once for the client, the wire
// code and the development registry.
#pragma once

#include <cstdint>

namespace qv {
namespace portableRegistry {
namespace rpc {

// Every frame starts with its frameLength: 4 bytes, little-endian, counting themselves.
constexpr uint32_t kFrameLengthBytes = 4;
// The shortest frame taken as one: its frameLength and at least one byte of message.
constexpr uint32_t kMinFrameLength = kFrameLengthBytes + 1;
// The largest frame accepted; a larger frameLength is a malformed frame.
constexpr uint32_t kMaxFrameLength = 16u * 1024u * 1024u;

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
