// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Past the end, Name/Key/Value give empty texts rather than reading outside the copies.
#include "config/ConfigIterators.h"

namespace ph_fwk {

// The position starts at 0, so the first name is already current without a call to Next; an empty
// list is at its end from the start.
FileIO_SectionIterator::FileIO_SectionIterator(std::vector<std::string> names)
    : m_names(std::move(names)) {}

// Returns false only when the iterator is already at its end, and the position then stays there.
// With two names, Next returns true, then true, then false.
bool FileIO_SectionIterator::Next() {
    if (AtEnd()) {
        return false;
    }
    ++m_nPosition;
    return true;
}

bool FileIO_SectionIterator::AtEnd() const { return m_nPosition >= m_names.size(); }

std::string FileIO_SectionIterator::Name() const {
    return AtEnd() ? std::string() : m_names[m_nPosition];
}

// As with sections, the first pair is current at once; the default argument gives an iterator that
// starts at its end.
FileIO_KeyIterator::FileIO_KeyIterator(std::vector<std::pair<std::string, std::string>> pairs)
    : m_pairs(std::move(pairs)) {}

bool FileIO_KeyIterator::Next() {
    if (AtEnd()) {
        return false;
    }
    ++m_nPosition;
    return true;
}

bool FileIO_KeyIterator::AtEnd() const { return m_nPosition >= m_pairs.size(); }

std::string FileIO_KeyIterator::Key() const {
    return AtEnd() ? std::string() : m_pairs[m_nPosition].first;
}

std::string FileIO_KeyIterator::Value() const {
    return AtEnd() ? std::string() : m_pairs[m_nPosition].second;
}

}  // namespace ph_fwk
