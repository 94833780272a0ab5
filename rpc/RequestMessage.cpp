// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/RequestMessage.h"

#include <memory>

#include "qv/zil/Exceptions.h"
#include "rpc/Wire.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

namespace {
// Deleter that calls Release instead of delete, so a HolderPtr drops its one reference to the
// parameter array when it goes out of scope.
struct ReleaseHolder {
    void operator()(ParameterArray* holder) const { holder->Release(); }
};
using HolderPtr = std::unique_ptr<ParameterArray, ReleaseHolder>;
}  // namespace

// Starts with an empty array rather than null, so the destructor, SetParameters and the getters
// can use m_pParameters without a null check.
RequestMessage::RequestMessage(uint16_t version)
    : Message(kRequestKind, version),
      m_nProcedureId(-1),
      m_pParameters(ParameterArray::Create(0)),
      m_nParameterCount(0) {}

// Drops the single reference the message holds, whether it came from the constructor or from
// SetParameters.
RequestMessage::~RequestMessage() { m_pParameters->Release(); }

void RequestMessage::SetParameters(ParameterArray* holder, uint32_t count) {
    // The old array's reference is released before the new one is stored, and holder's reference
    // is taken over without adding one.
    m_pParameters->Release();
    m_pParameters = holder;
    m_nParameterCount = count;
}

const zil::ByteString& RequestMessage::GetParameter(uint32_t index) const {
    // Indexes the array directly, with no check against m_nParameterCount or the array's size.
    return m_pParameters->Strings()[index];
}

namespace {

// After the header: the procedure id, the count and the strings.
uint32_t BodySize(const zil::ByteString* parameters, uint32_t count) {
    // Eight bytes for the body's fixed part: 4 for the procedure id and 4 for the count, before
    // any string.
    uint32_t total = 8;
    for (uint32_t i = 0; i < count; ++i) {
        // The sum saturates instead of wrapping, so an oversized body gives a size too large for
        // any buffer rather than a small wrong one.
        total = Wire::SaturatingAdd(total, Wire::NarrowSize(parameters[i]));
    }
    return total;
}

// Shared by the member and the static Serialize, so both write the same body in the order
// Deserialize reads it: id, count, strings.
void WriteBody(int32_t procedureId, const zil::ByteString* parameters, uint32_t count,
               char*& cursor, const char* end) {
    Wire::WriteInt32(procedureId, cursor, end);
    Wire::WriteUInt32(count, cursor, end);
    for (uint32_t i = 0; i < count; ++i) {
        Wire::WriteNarrow(parameters[i], cursor, end);
    }
}

}  // namespace

uint32_t RequestMessage::GetSerializedSize() const {
    // The header's size comes from Message, and the body's size comes from the same BodySize the
    // static overload uses.
    return Wire::SaturatingAdd(Message::GetSerializedSize(),
                               BodySize(m_pParameters->Strings(), m_nParameterCount));
}

void RequestMessage::Serialize(char*& cursor, const char* end) const {
    // The header goes first, then the body, matching the reading order in Deserialize.
    Message::Serialize(cursor, end);
    WriteBody(m_nProcedureId, m_pParameters->Strings(), m_nParameterCount, cursor, end);
}

uint32_t RequestMessage::GetSerializedSize(const zil::ByteString* parameters, uint32_t count) {
    // The header and an empty name, then the body.
    return Wire::SaturatingAdd(kMessageHeaderBytes + kNarrowOverheadBytes,
                               BodySize(parameters, count));
}

void RequestMessage::Serialize(int32_t procedureId, const zil::ByteString* parameters,
                               uint32_t count, char*& cursor, const char* end) {
    // Writes the header fields one by one (version, kind, an empty name) instead of calling
    // Message::Serialize, so this layout must stay in step with it.
    Wire::WriteUInt16(kProtocolVersion, cursor, end);
    Wire::WriteUInt32(kRequestKind, cursor, end);
    Wire::WriteNarrow("", 0, cursor, end);
    WriteBody(procedureId, parameters, count, cursor, end);
}

void RequestMessage::Deserialize(const char*& cursor, const char* end) {
    const uint16_t version = Wire::ReadUInt16(cursor, end);
    const uint32_t kind = Wire::ReadUInt32(cursor, end);
    zil::ByteString name;
    Wire::ReadNarrow(name, cursor, end);
    // The name is read before the kind is checked, so the cursor has passed the whole header when
    // a wrong kind throws.
    if (kind != kRequestKind) {
        QV_THROW(zil::exception::DeserializationError());
    }
    const int32_t procedureId = Wire::ReadInt32(cursor, end);
    const uint32_t count = Wire::ReadUInt32(cursor, end);
    // Checked before Create, so a corrupt count cannot size the allocation.
    if (count > kMaxParameters) {
        QV_THROW(zil::exception::DeserializationError());
    }
    // If a ReadNarrow below throws, the HolderPtr releases the half-filled array and no member has
    // been touched.
    HolderPtr parameters(ParameterArray::Create(count));
    for (uint32_t i = 0; i < count; ++i) {
        Wire::ReadNarrow(parameters->Strings()[i], cursor, end);
    }
    // Members change only here, after every read has succeeded.
    m_nVersion = version;
    m_nKind = kind;
    m_name.swap(name);
    m_nProcedureId = procedureId;
    // release() hands the array's single reference to SetParameters, which makes it the message's.
    SetParameters(parameters.release(), count);
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
