// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/ResponseMessage.h"

#include <memory>

#include "qv/zil/Exceptions.h"
#include "rpc/Wire.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

namespace {
// Deleter that calls Release, so a HolderPtr drops its reference to the array when it leaves
// scope, including on a throw.
struct ReleaseHolder {
    void operator()(ParameterArray* holder) const { holder->Release(); }
};
using HolderPtr = std::unique_ptr<ParameterArray, ReleaseHolder>;
}  // namespace

// The array starts empty rather than null, so every member can use m_pParameters without a check.
ResponseMessage::ResponseMessage(uint16_t version)
    : Message(kResponseKind, version),
      m_pParameters(ParameterArray::Create(0)),
      m_nParameterCount(0) {}

ResponseMessage::~ResponseMessage() { m_pParameters->Release(); }

void ResponseMessage::SetParameters(ParameterArray* holder, uint32_t count) {
    // Releases the previous array before taking over holder's reference and the count.
    m_pParameters->Release();
    m_pParameters = holder;
    m_nParameterCount = count;
}

const zil::ByteString& ResponseMessage::GetParameter(uint32_t index) const {
    return m_pParameters->Strings()[index];
}

uint32_t ResponseMessage::GetSerializedSize() const {
    // Ten fixed bytes: 2 for the version, 4 for the kind and 4 for the parameter count. The header
    // is counted here, not taken from Message::GetSerializedSize.
    uint32_t total = Wire::SaturatingAdd(10, Wire::NarrowSize(m_name));
    total = Wire::SaturatingAdd(total, Wire::NarrowSize(m_returnValue));
    for (uint32_t i = 0; i < m_nParameterCount; ++i) {
        total = Wire::SaturatingAdd(total, Wire::NarrowSize(GetParameter(i)));
    }
    return total;
}

// Order: header, return value, count, then each parameter; Deserialize and DeserializeInto read in
// this order.
void ResponseMessage::Serialize(char*& cursor, const char* end) const {
    Message::Serialize(cursor, end);
    Wire::WriteNarrow(m_returnValue, cursor, end);
    Wire::WriteUInt32(m_nParameterCount, cursor, end);
    for (uint32_t i = 0; i < m_nParameterCount; ++i) {
        Wire::WriteNarrow(GetParameter(i), cursor, end);
    }
}

void ResponseMessage::Deserialize(const char*& cursor, const char* end) {
    const uint16_t version = Wire::ReadUInt16(cursor, end);
    const uint32_t kind = Wire::ReadUInt32(cursor, end);
    zil::ByteString name;
    Wire::ReadNarrow(name, cursor, end);
    // The kind is checked only after the whole header, name included, has been read.
    if (kind != kResponseKind) {
        QV_THROW(zil::exception::DeserializationError());
    }
    zil::ByteString returnValue;
    Wire::ReadNarrow(returnValue, cursor, end);
    const uint32_t count = Wire::ReadUInt32(cursor, end);
    // Bounds the allocation in Create by kMaxParameters rather than by the count read from the
    // input.
    if (count > kMaxParameters) {
        QV_THROW(zil::exception::DeserializationError());
    }
    // Releases the array if a later ReadNarrow throws, leaving the message unchanged.
    HolderPtr parameters(ParameterArray::Create(count));
    for (uint32_t i = 0; i < count; ++i) {
        Wire::ReadNarrow(parameters->Strings()[i], cursor, end);
    }
    // Commits only after every read has succeeded.
    m_nVersion = version;
    m_nKind = kind;
    m_name.swap(name);
    m_returnValue.swap(returnValue);
    SetParameters(parameters.release(), count);
}

// Does the same parsing as Deserialize but returns false instead of throwing. On failure the
// cursor may stay advanced past the bytes already read.
bool ResponseMessage::DeserializeInto(const char*& cursor, const char* end,
                                      zil::ByteString* parameters, uint32_t count,
                                      zil::ByteString& returnValue) {
    struct Text {
        const char* data;
        uint32_t length;
    };
    // Holds pointers into the input buffer, not copies; nothing is copied until every part has
    // parsed.
    Text texts[kMaxParameters + 1];  // the return value, then the parameters
    try {
        const uint16_t version = Wire::ReadUInt16(cursor, end);
        const uint32_t kind = Wire::ReadUInt32(cursor, end);
        uint32_t nameLength = 0;
        // Only the name's length is taken and the name is skipped; versions up to kProtocolVersion
        // are accepted.
        Wire::ReadNarrowInPlace(nameLength, cursor, end);
        if (version > kProtocolVersion || kind != kResponseKind) {
            return false;
        }
        texts[0].data = Wire::ReadNarrowInPlace(texts[0].length, cursor, end);
        // The count must equal the caller's count, and it may not exceed kMaxParameters, which
        // also keeps the loop inside texts.
        if (Wire::ReadUInt32(cursor, end) != count || count > kMaxParameters) {
            return false;
        }
        for (uint32_t i = 1; i <= count; ++i) {
            texts[i].data = Wire::ReadNarrowInPlace(texts[i].length, cursor, end);
        }
    } catch (const zil::exception::Exception&) {
        return false;
    }
    // Copies out of the input buffer, so the caller's strings change only on success.
    returnValue.assign(texts[0].data, texts[0].length);
    for (uint32_t i = 0; i < count; ++i) {
        parameters[i].assign(texts[i + 1].data, texts[i + 1].length);
    }
    return true;
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
