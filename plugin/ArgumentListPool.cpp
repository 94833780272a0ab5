// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/ArgumentListPool.h"

namespace qv {
namespace variable {
namespace remoteconfig {

namespace {
// Room for the argument list of nearly every request, made once per list.
constexpr uint32_t kValuesReserved = 128;
}  // namespace

std::unique_ptr<ArgumentList> ArgumentListPool::Take() {
    for (std::atomic<ArgumentList*>& slot : m_slots) {
        if (slot.load(std::memory_order_relaxed) != nullptr) {
            ArgumentList* const kept = slot.exchange(nullptr, std::memory_order_acquire);
            if (kept != nullptr) {
                return std::unique_ptr<ArgumentList>(kept);
            }
        }
    }
    std::unique_ptr<ArgumentList> list(new ArgumentList);
    list->reserve(kValuesReserved);
    return list;
}

void ArgumentListPool::Give(std::unique_ptr<ArgumentList> list) noexcept {
    try {
        list->Clear();
    } catch (...) {
        return;  // keeping a list is only a saving: one that cannot be emptied is destroyed
    }
    for (std::atomic<ArgumentList*>& slot : m_slots) {
        ArgumentList* expected = nullptr;
        if (slot.compare_exchange_strong(expected, list.get(), std::memory_order_release,
                                         std::memory_order_relaxed)) {
            static_cast<void>(list.release());  // the slot owns it now
            return;
        }
    }
}

void ArgumentListPool::Empty() noexcept {
    for (std::atomic<ArgumentList*>& slot : m_slots) {
        delete slot.exchange(nullptr, std::memory_order_acquire);
    }
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
