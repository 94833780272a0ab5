// Argument lists kept between requests, so that a request reuses the blocks of an earlier
// one's values instead of allocating its own (see ArgumentList::Clear). Requests on several
// host threads each take a list of their own; at most kKeptLists wait here between
// requests. The pool owns the lists it keeps; a taken list is the taker's until given back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qv/zil/osdep/Mutex.h"
#include "rpc/ArgumentList.h"

namespace qv {
namespace variable {
namespace remoteconfig {

class ArgumentListPool {
public:
    static constexpr uint32_t kKeptLists = 4;

    ArgumentListPool();
    ArgumentListPool(const ArgumentListPool&) = delete;
    ArgumentListPool& operator=(const ArgumentListPool&) = delete;

    // An empty list: a kept one, or a new one.
    std::unique_ptr<ArgumentList> Take();
    // Empties the list and keeps it, or destroys it when kKeptLists are waiting.
    void Give(std::unique_ptr<ArgumentList> list) noexcept;
    // Destroys every kept list.
    void Empty() noexcept;

private:
    zil::osdep::Mutex m_lock;  // guards m_kept
    std::vector<std::unique_ptr<ArgumentList>> m_kept;
};

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
