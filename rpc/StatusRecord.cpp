// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/StatusRecord.h"

namespace qv {
namespace variable {
namespace remoteconfig {

namespace {
std::unique_ptr<zil::WideString> CopyText(const std::unique_ptr<zil::WideString>& text) {
    // Deep copy of an optional text; a null text stays null.
    return text ? std::unique_ptr<zil::WideString>(new zil::WideString(*text)) : nullptr;
}
}  // namespace

StatusRecord::StatusRecord(const StatusRecord& other)
    : code(other.code), text(CopyText(other.text)) {
    // StatusEntry holds a unique_ptr, so the vector cannot be copied directly; each entry is
    // rebuilt with its own copy of the text.
    if (other.entries) {
        entries.reset(new StatusEntries);
        entries->reserve(other.entries->size());
        for (const StatusEntry& entry : *other.entries) {
            entries->push_back(StatusEntry{entry.code, CopyText(entry.text)});
        }
    }
}

StatusRecord& StatusRecord::operator=(const StatusRecord& other) {
    if (this != &other) {
        // The full copy is built first, so a std::bad_alloc while copying leaves *this unchanged;
        // the move assignment then takes its parts.
        StatusRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void StatusRecord::SetCode(int32_t newCode) {
    code = newCode;
    // Drops only the text; the entries stay.
    text.reset();
}

void StatusRecord::Clear() {
    code = 0;
    // Release frees the text and the entries, so the record ends up in the default state.
    Release();
}

void StatusRecord::Release() {
    text.reset();
    entries.reset();
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
