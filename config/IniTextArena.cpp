// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "config/IniTextArena.h"

#include <cstring>

namespace qv_ini {

// Hands out text from a list of chunks, filling the current chunk from m_used and moving to the
// next kept chunk, or inserting a new one, when a request does not fit. Reset rewinds to the first
// chunk so the next read reuses them, and Trim frees the chunks after the current one.
char* TextArena::Allocate(size_t size) {
    if (m_chunks.empty() || m_chunks[m_chunk].size - m_used < size) {
        // Move on to the next kept chunk when it is large enough, else put a new one there.
        const size_t next = m_chunks.empty() ? 0 : m_chunk + 1;
        if (next == m_chunks.size() || m_chunks[next].size < size) {
            // Sizes double from 1024 up to a 65536 cap, but a larger request gets a chunk of
            // exactly its size: asking for 100000 gives a 100000-byte chunk.
            size_t chunkSize = m_chunks.empty() ? kFirstChunk : m_chunks[m_chunk].size * 2;
            if (chunkSize > kLargestChunk) {
                chunkSize = kLargestChunk;
            }
            if (chunkSize < size) {
                chunkSize = size;
            }
            Chunk chunk;
            chunk.bytes.reset(new char[chunkSize]);
            chunk.size = chunkSize;
            // Inserting at next, not at the end, keeps a too-small kept chunk after it for later
            // use.
            m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(next), std::move(chunk));
        }
        m_chunk = next;
        m_used = 0;
    }
    char* room = m_chunks[m_chunk].bytes.get() + m_used;
    m_used += size;
    return room;
}

char* TextArena::Copy(std::string_view text) {
    char* copy = Allocate(text.size() + 1);
    if (!text.empty()) {
        std::memcpy(copy, text.data(), text.size());
    }
    // Empty text still takes one byte, for its NUL.
    copy[text.size()] = '\0';
    return copy;
}

void TextArena::Reset() noexcept {
    m_chunk = 0;
    m_used = 0;
}

void TextArena::Trim() noexcept {
    if (m_chunks.size() > m_chunk + 1) {
        m_chunks.resize(m_chunk + 1);
    }
}

}  // namespace qv_ini
