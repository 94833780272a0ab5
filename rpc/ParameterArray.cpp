// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/ParameterArray.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

ParameterArray::ParameterArray(zil::ByteString* strings, uint32_t count)
    : m_nRefCount(1), m_pStrings(strings), m_nCount(count) {}

ParameterArray::~ParameterArray() { delete[] m_pStrings; }

ParameterArray* ParameterArray::Create(uint32_t count) {
    // A count of 0 allocates nothing; the null pointer is later passed to delete[], which ignores
    // it.
    zil::ByteString* strings = count != 0 ? new zil::ByteString[count] : nullptr;
    // If allocating the holder throws, nothing else owns the strings yet, so they are freed here
    // before the exception goes on.
    try {
        return new ParameterArray(strings, count);
    } catch (...) {
        delete[] strings;
        throw;
    }
}

// Relaxed ordering is enough because the caller already holds a reference, so the holder cannot be
// destroyed meanwhile.
void ParameterArray::AddRef() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }

void ParameterArray::Release() {
    // fetch_sub returns the old count, so only the thread that takes it from 1 to 0 deletes;
    // acq_rel makes other holders' earlier writes visible before deletion.
    if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
