// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/ArgumentList.h"

#include <algorithm>
#include <iterator>

namespace qv {
namespace variable {
namespace remoteconfig {

ArgumentList::ArgumentList(std::initializer_list<zil::ByteString> values)
    : m_values(values), m_nCount(static_cast<uint32_t>(m_values.size())) {}

ArgumentList::ArgumentList(uint32_t count, const zil::ByteString& value)
    : m_values(count, value), m_nCount(count) {}

void ArgumentList::push_back(const zil::ByteString& value) {
    zil::ByteString& added = AppendForOverwrite(value.size());
    std::copy(value.data(), value.data() + value.size(), added.data());
}

void ArgumentList::Clear() {
    if (m_values.capacity() > kKeptValues) {
        // A large request's list: the first values' blocks move to a vector of the kept
        // size, the others and the room for them are given back.
        const uint32_t kept =
            std::min<uint32_t>(kKeptValues, static_cast<uint32_t>(m_values.size()));
        std::vector<zil::ByteString> smaller;
        smaller.reserve(kKeptValues);
        std::move(m_values.begin(), m_values.begin() + kept, std::back_inserter(smaller));
        m_values.swap(smaller);
    }
    for (zil::ByteString& value : m_values) {
        if (value.capacity() > kKeptBytes) {
            value.resize(0, '\0', true);  // a large block is given back
        }
    }
    m_nCount = 0;
}

void ArgumentList::swap(ArgumentList& other) noexcept {
    m_values.swap(other.m_values);
    std::swap(m_nCount, other.m_nCount);
}

bool operator==(const ArgumentList& a, const ArgumentList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
