// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Storage for the keys of one store. Key objects come from chunks of 256 and stay owned by the
// pool; the text of each key (name, NUL, value, NUL) never moves while the key keeps it, so a
// pointer from the getters stays valid until that key is changed or removed, or the store is
// re-read or freed. Text read from a file lives in the pool's TextArena, which is only emptied
// by the next read; text given by a change afterwards (a new key, a longer value) is a block of
// its own that the key frees when it changes again or goes away. Reading a large file thus
// costs a few allocations per thousand keys, the memory of a store stays bounded however often
// it is changed, and a key takes 24 bytes (20 on 32-bit targets) plus its text. A removed key
// goes on a free list and is reused by the next key made. Not thread-safe, like the store.
// Making or re-texting a key may throw std::bad_alloc, leaving the key as it was; recycling
// never fails.
#pragma once

#include "config/IniTextArena.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qv_ini {

struct Key {
    union {
        char* text;     // name, NUL, value, NUL
        Key* nextFree;  // while on the pool's free list
    };
    uint32_t nameLength = 0;  // kFree while on the free list
    uint32_t valueLength = 0;
    int32_t line = -1;
    int16_t quote = 0;
    bool ownsText = false;  // text is a block of its own, not in the arena

    static constexpr uint32_t kFree = UINT32_MAX;

    Key() : text(nullptr) {}
    std::string_view Name() const { return {text, nameLength}; }
    std::string_view Value() const { return {ValueText(), valueLength}; }
    const char* NameText() const { return text; }
    const char* ValueText() const { return text + nameLength + 1; }
    uint32_t Hash() const;  // HashName(Name()), computed: the index keeps it
};

class KeyPool {
public:
    KeyPool() = default;
    ~KeyPool();
    KeyPool(const KeyPool&) = delete;
    KeyPool& operator=(const KeyPool&) = delete;

    // While reading a file (text in the arena, kept until the next read):
    // a key with copies of name and value;
    Key* Make(std::string_view name, std::string_view value, int32_t line, int quote);
    // the value replaced, in place when the new one is not longer;
    void SetValue(Key* key, std::string_view value);
    // name and value replaced at once; they may point into the store's text.
    void SetText(Key* key, std::string_view name, std::string_view value);
    // Gives from's value, line and quote to into, whose name is the same but for case, and
    // recycles from. Nothing is allocated: into takes from's text, with its own spelling of
    // the name copied over.
    void MoveValue(Key* from, Key* into) noexcept;

    // Changes after reading (text of its own, freed with the key):
    Key* MakeOwned(std::string_view name, std::string_view value, int32_t line, int quote);
    // The value replaced, in place when the new one is not longer; value may point into the
    // store's text.
    void ChangeValue(Key* key, std::string_view value);

    void Recycle(Key* key) noexcept;
    // Takes every key back at once (only when none is referenced any more); the chunks and
    // the text memory are kept for the keys made next, as when a file is re-read.
    void Reset() noexcept;
    // Frees the chunks after the ones in use, so memory follows what the store holds.
    void Trim() noexcept;

private:
    static constexpr size_t kChunkKeys = 256;

    Key* Take();  // a key object, from the free list or a chunk
    void FreeText(Key* key) noexcept;
    void FreeOwnedTexts() noexcept;

    std::vector<std::unique_ptr<Key[]>> m_chunks;
    size_t m_chunk = 0;  // the chunk keys are taken from
    size_t m_used = 0;   // keys taken from it
    Key* m_free = nullptr;
    size_t m_owned = 0;  // keys with text of their own
    TextArena m_text;
};

}  // namespace qv_ini
