#include "plugin/ArgumentListPool.h"

#include <utility>

namespace qv {
namespace variable {
namespace remoteconfig {

namespace {
// Room for the argument list of nearly every request, made once per list.
constexpr uint32_t kValuesReserved = 128;
}  // namespace

std::unique_ptr<ArgumentList> ArgumentListPool::Take() {
    {
        zil::osdep::Mutex::ScopedLock lock(m_lock);
        if (!m_kept.empty()) {
            std::unique_ptr<ArgumentList> list = std::move(m_kept.back());
            m_kept.pop_back();
            return list;
        }
    }
    std::unique_ptr<ArgumentList> list(new ArgumentList);
    list->reserve(kValuesReserved);
    return list;
}

ArgumentListPool::ArgumentListPool() { m_kept.reserve(kKeptLists); }

void ArgumentListPool::Give(std::unique_ptr<ArgumentList> list) noexcept {
    try {
        list->Clear();
        zil::osdep::Mutex::ScopedLock lock(m_lock);
        if (m_kept.size() < kKeptLists) {
            m_kept.push_back(std::move(list));  // within the reserved room
        }
    } catch (...) {
        // Keeping a list is only a saving: one that cannot be kept is destroyed.
    }
}

void ArgumentListPool::Empty() noexcept {
    std::vector<std::unique_ptr<ArgumentList>> kept;
    try {
        zil::osdep::Mutex::ScopedLock lock(m_lock);
        kept.swap(m_kept);
        m_kept.reserve(kKeptLists);
    } catch (...) {
        // The lock failed: the lists stay until the pool is destroyed.
    }
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
