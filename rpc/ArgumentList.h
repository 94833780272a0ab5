// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The ordered argument list of one operation request: the values of its request
// variables in the order read, appended only at the end. Owned by one request at a time.
//
// Clear empties the list but keeps the values' blocks, at most kKeptValues of them of at
// most kKeptBytes each and room for kKeptValues values, so a list used again for a request
// of the same shape fills its values without allocating, and what a large request took is
// given back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qv/zil/StringBase.h"

namespace qv {
namespace variable {
namespace remoteconfig {

class ArgumentList {
public:
    using value_type = zil::ByteString;
    using iterator = zil::ByteString*;
    using const_iterator = const zil::ByteString*;

    static constexpr uint32_t kKeptValues = 256;
    static constexpr uint32_t kKeptBytes = 256;

    ArgumentList() = default;
    ArgumentList(std::initializer_list<zil::ByteString> values);
    ArgumentList(uint32_t count, const zil::ByteString& value);

    uint32_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    const zil::ByteString& operator[](uint32_t index) const { return m_values[index]; }
    zil::ByteString& operator[](uint32_t index) { return m_values[index]; }
    const zil::ByteString& back() const { return m_values[m_nCount - 1]; }
    zil::ByteString& back() { return m_values[m_nCount - 1]; }
    const_iterator begin() const { return m_values.data(); }
    const_iterator end() const { return m_values.data() + m_nCount; }
    iterator begin() { return m_values.data(); }
    iterator end() { return m_values.data() + m_nCount; }

    // Appends a value of `length` bytes and returns it for the caller to overwrite whole:
    // its bytes are those of a kept value (an earlier request's), zeros where it was
    // shorter. A caller that cannot fill it takes it back with PopBack.
    zil::ByteString& AppendForOverwrite(uint32_t length) {
        if (m_nCount == m_values.size()) {
            m_values.emplace_back();
        }
        zil::ByteString& value = m_values[m_nCount];
        if (length > value.capacity()) {
            value.reserve(length);  // exactly: a block that fits kKeptBytes stays keepable
        }
        value.resize(length);  // keeps the block: within its room nothing is allocated
        ++m_nCount;
        return value;
    }
    // Removes the last value, keeping its block.
    void PopBack() { --m_nCount; }
    void push_back(const zil::ByteString& value);
    void reserve(uint32_t count) { m_values.reserve(count); }
    // Empties the list, keeping blocks for later values.
    void Clear();
    void swap(ArgumentList& other) noexcept;

private:
    friend class ArgumentListTestPeer;  // rpc/testing/ArgumentListTestPeer.h
    // [0, m_nCount) is the list; the values after it are kept blocks with stale contents.
    std::vector<zil::ByteString> m_values;
    uint32_t m_nCount = 0;
};

bool operator==(const ArgumentList& a, const ArgumentList& b);
inline bool operator!=(const ArgumentList& a, const ArgumentList& b) { return !(a == b); }

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
