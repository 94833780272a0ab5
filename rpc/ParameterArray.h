// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Reference-counted holder of an array of narrow strings, shared by the messages that
// carry it. The count changes only by atomic increments and decrements, so holders may
// be released on different threads; the strings themselves are used by one thread at a
// time. Releasing the last reference destroys the strings, the array and the holder.
// Creating one may throw std::bad_alloc.
#pragma once

#include <atomic>
#include <cstdint>

#include "qv/zil/StringBase.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

class ParameterArray {
public:
    // A holder with one reference that owns a new array of count empty strings (no
    // array at all for a count of 0).
    static ParameterArray* Create(uint32_t count);

    ParameterArray(const ParameterArray&) = delete;
    ParameterArray& operator=(const ParameterArray&) = delete;

    void AddRef();
    void Release();

    zil::ByteString* Strings() const { return m_pStrings; }
    uint32_t Count() const { return m_nCount; }

private:
    ParameterArray(zil::ByteString* strings, uint32_t count);
    ~ParameterArray();

    std::atomic<uint32_t> m_nRefCount;
    zil::ByteString* m_pStrings;
    uint32_t m_nCount;
};

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
