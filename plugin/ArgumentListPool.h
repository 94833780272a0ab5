// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Argument lists kept between requests, so that a request reuses the blocks of an earlier
// one's values instead of allocating its own (see ArgumentList::Clear). Requests on several
// host threads each take a list of their own; at most kKeptLists wait here between
// requests, in slots taken and filled by atomic exchange, so no request ever waits for
// another here. The pool owns the lists it keeps; a taken list is the taker's until given
// back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "rpc/ArgumentList.h"

namespace qv {
namespace variable {
namespace remoteconfig {

class ArgumentListPool {
public:
    static constexpr uint32_t kKeptLists = 4;

    ArgumentListPool() = default;
    ~ArgumentListPool() { Empty(); }
    ArgumentListPool(const ArgumentListPool&) = delete;
    ArgumentListPool& operator=(const ArgumentListPool&) = delete;

    // An empty list: a kept one, or a new one.
    std::unique_ptr<ArgumentList> Take();
    // Empties the list and keeps it, or destroys it when every slot is full.
    void Give(std::unique_ptr<ArgumentList> list) noexcept;
    // Destroys every kept list.
    void Empty() noexcept;

private:
    std::atomic<ArgumentList*> m_slots[kKeptLists] = {};
};

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
