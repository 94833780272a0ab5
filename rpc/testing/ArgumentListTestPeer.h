// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// What the argument list's tests read of it beyond its interface: the memory it keeps.
#pragma once

#include <cstdint>

#include "rpc/ArgumentList.h"

namespace qv::variable::remoteconfig {

class ArgumentListTestPeer {
public:
    // Bytes of the value blocks (each with its NUL) and of the room for values.
    static uint64_t KeptBytes(const ArgumentList& list) {
        uint64_t bytes = uint64_t(list.m_values.capacity()) * sizeof(zil::ByteString);
        for (const zil::ByteString& value : list.m_values) {
            bytes += uint64_t(value.capacity()) + 1;
        }
        return bytes;
    }
};

}  // namespace qv::variable::remoteconfig
