// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The text of the keys read from one file: names and values, each NUL-terminated, packed into
// chunks owned by the arena, so that reading a large file costs one allocation per chunk
// instead of one or two per key. Text never moves and is never freed one piece at a time:
// Reset drops all of it at once (when the next file is read) but keeps the chunks for that
// read. Not thread-safe, like the store. Allocate may throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qv_ini {

class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Room for size bytes, valid until Reset or the arena is destroyed.
    char* Allocate(size_t size);
    // A NUL-terminated copy of text.
    char* Copy(std::string_view text);
    void Reset() noexcept;
    // Frees the chunks after the one in use.
    void Trim() noexcept;

private:
    static constexpr size_t kFirstChunk = 1024;
    static constexpr size_t kLargestChunk = 64 * 1024;  // below glibc's mmap threshold

    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };

    std::vector<Chunk> m_chunks;
    size_t m_chunk = 0;  // the chunk text is taken from, when there is one
    size_t m_used = 0;   // bytes taken from it
};

}  // namespace qv_ini
