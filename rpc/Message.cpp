// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/Message.h"

#include "rpc/Wire.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

Message::Message(uint32_t kind, uint16_t version) : m_nKind(kind), m_nVersion(version) {}

Message::~Message() = default;

uint32_t Message::GetKind() const { return m_nKind; }

uint16_t Message::GetVersion() const { return m_nVersion; }

const zil::ByteString& Message::GetName() const { return m_name; }

// Matches what Serialize writes: 2 bytes of version and 4 of kind, then the name's narrow
// encoding.
uint32_t Message::GetSerializedSize() const {
    return Wire::SaturatingAdd(6, Wire::NarrowSize(m_name));
}

void Message::Serialize(char*& cursor, const char* end) const {
    // The order version, kind, name must match Deserialize and the header that ParseMessage peeks
    // at.
    Wire::WriteUInt16(m_nVersion, cursor, end);
    Wire::WriteUInt32(m_nKind, cursor, end);
    Wire::WriteNarrow(m_name, cursor, end);
}

// The three fields are read into locals and assigned only after every read has succeeded, so a
// read that throws DeserializationError leaves the message's old version, kind and name in place.
void Message::Deserialize(const char*& cursor, const char* end) {
    const uint16_t version = Wire::ReadUInt16(cursor, end);
    const uint32_t kind = Wire::ReadUInt32(cursor, end);
    zil::ByteString name;
    Wire::ReadNarrow(name, cursor, end);
    m_nVersion = version;
    m_nKind = kind;
    m_name.swap(name);
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
