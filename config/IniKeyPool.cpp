// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "config/IniKeyPool.h"

#include "config/IniText.h"

#include <cstring>
#include <new>

namespace qv_ini {
namespace {

// Name and value with their NULs copied into room; the lengths must fit a Key.
char* FillText(char* room, std::string_view name, std::string_view value) {
    // The name is copied first and then the value, each followed by its NUL, so Name() and Value()
    // both read as C strings; for name "ab" and value "c" the room holds a, b, NUL, c, NUL, which
    // is the 5 bytes TextSize gives.
    std::memcpy(room, name.data(), name.size());
    room[name.size()] = '\0';
    // An empty string_view may carry a null data pointer, which memcpy must not be given, so an
    // empty value is not copied and only gets its NUL below.
    if (!value.empty()) {
        std::memcpy(room + name.size() + 1, value.data(), value.size());
    }
    room[name.size() + 1 + value.size()] = '\0';
    return room;
}

// Both lengths must stay below kFree - 1 so that they fit the 32-bit fields and a name length
// never equals the free-list marker; the third test catches the sum wrapping round in size_t,
// which can happen on 32-bit targets.
size_t TextSize(std::string_view name, std::string_view value) {
    if (name.size() >= Key::kFree - 1 || value.size() >= Key::kFree - 1 ||
        name.size() + value.size() + 2 < name.size()) {
        throw std::bad_alloc();
    }
    return name.size() + value.size() + 2;
}

// Arena text is never freed one key at a time; it goes away only when the arena is reset by the
// next read.
char* ArenaText(TextArena* arena, std::string_view name, std::string_view value) {
    return FillText(arena->Allocate(TextSize(name, value)), name, value);
}

// A block of its own, made with new[] and later released by FreeText with delete[].
char* OwnText(std::string_view name, std::string_view value) {
    return FillText(new char[TextSize(name, value)], name, value);
}

}  // namespace

uint32_t Key::Hash() const { return HashName(Name()); }

KeyPool::~KeyPool() { FreeOwnedTexts(); }

// Recycled keys are reused first, last recycled first; otherwise keys are handed out in order from
// the chunks.
Key* KeyPool::Take() {
    if (m_free) {
        Key* key = m_free;
        m_free = key->nextFree;
        return key;
    }
    if (m_chunks.empty() || m_used == kChunkKeys) {
        const size_t next = m_chunks.empty() ? 0 : m_chunk + 1;
        // Reset keeps the chunks but starts again at chunk 0, so chunks already allocated are
        // reused in order; for example, after a reset with three chunks a fourth is allocated only
        // once all three are full.
        if (next == m_chunks.size()) {
            m_chunks.push_back(std::make_unique<Key[]>(kChunkKeys));
        }
        m_chunk = next;
        m_used = 0;
    }
    return &m_chunks[m_chunk][m_used++];
}

Key* KeyPool::Make(std::string_view name, std::string_view value, int32_t line, int quote) {
    char* text = ArenaText(&m_text, name, value);  // given up on failure: the arena keeps it
    Key* key = Take();
    key->text = text;
    key->ownsText = false;
    key->nameLength = static_cast<uint32_t>(name.size());
    key->valueLength = static_cast<uint32_t>(value.size());
    key->line = line;
    key->quote = static_cast<int16_t>(quote);
    return key;
}

Key* KeyPool::MakeOwned(std::string_view name, std::string_view value, int32_t line, int quote) {
    // The unique_ptr frees the block if Take throws while growing the chunk list; ownership passes
    // to the key only once the key exists.
    std::unique_ptr<char[]> text(OwnText(name, value));
    Key* key = Take();
    key->text = text.release();
    key->ownsText = true;
    // m_owned lets FreeOwnedTexts stop as soon as every owned block has been freed.
    ++m_owned;
    key->nameLength = static_cast<uint32_t>(name.size());
    key->valueLength = static_cast<uint32_t>(value.size());
    key->line = line;
    key->quote = static_cast<int16_t>(quote);
    return key;
}

// The new value is copied into the arena with the key's current name, which still points into the
// old text; SetText reads both before it lets that text go.
void KeyPool::SetValue(Key* key, std::string_view value) {
    if (value.size() <= key->valueLength) {
        ChangeValue(key, value);  // in place: nothing allocated
        return;
    }
    SetText(key, key->Name(), value);
}

void KeyPool::SetText(Key* key, std::string_view name, std::string_view value) {
    // The old text stays where it is until the copy is made, so name and value may be read
    // from it.
    char* text = ArenaText(&m_text, name, value);
    FreeText(key);
    key->text = text;
    key->ownsText = false;
    key->nameLength = static_cast<uint32_t>(name.size());
    key->valueLength = static_cast<uint32_t>(value.size());
}

// memmove, because value may lie inside the key's own text, such as the tail of the current value;
// changing "abcdef" to its own "def" overlaps.
void KeyPool::ChangeValue(Key* key, std::string_view value) {
    if (value.size() <= key->valueLength) {
        char* room = key->text + key->nameLength + 1;
        std::memmove(room, value.data(), value.size());
        room[value.size()] = '\0';
        key->valueLength = static_cast<uint32_t>(value.size());
        return;
    }
    // OwnText reads the old name before FreeText releases it. If the allocation throws, the key is
    // left as it was. nameLength stays, because the name is unchanged.
    char* text = OwnText(key->Name(), value);
    FreeText(key);
    key->text = text;
    key->ownsText = true;
    ++m_owned;
    key->valueLength = static_cast<uint32_t>(value.size());
}

// Arena text is left alone here; clearing ownsText keeps a second call from deleting the same
// block again.
void KeyPool::FreeText(Key* key) noexcept {
    if (key->ownsText) {
        delete[] key->text;
        key->ownsText = false;
        --m_owned;
    }
}

// The text must be freed before nextFree is written, because nextFree shares its storage with the
// text pointer; kFree marks the slot so that FreeOwnedTexts skips it.
void KeyPool::Recycle(Key* key) noexcept {
    FreeText(key);
    key->nameLength = Key::kFree;
    key->valueLength = 0;
    key->nextFree = m_free;
    m_free = key;
}

void KeyPool::MoveValue(Key* from, Key* into) noexcept {
    // Copying into's spelling over from's name is what makes a merged key keep its first spelling,
    // for example "Host" rather than a later "HOST".
    std::memcpy(from->text, into->text, into->nameLength);  // same length: same name
    FreeText(into);
    into->text = from->text;
    into->ownsText = from->ownsText;
    into->valueLength = from->valueLength;
    into->line = from->line;
    into->quote = from->quote;
    // from's ownership passes to into rather than being freed, so m_owned changes only if into had
    // a block of its own.
    from->ownsText = false;
    from->nameLength = Key::kFree;
    from->valueLength = 0;
    from->nextFree = m_free;
    m_free = from;
}

void KeyPool::FreeOwnedTexts() noexcept {
    // Only slots that have been handed out are visited: every key of the chunks before m_chunk and
    // the first m_used keys of m_chunk.
    for (size_t c = 0; m_owned > 0 && c < m_chunks.size() && c <= m_chunk; ++c) {
        const size_t count = c == m_chunk ? m_used : kChunkKeys;
        for (size_t k = 0; k < count; ++k) {
            Key& key = m_chunks[c][k];
            // Slots on the free list hold nextFree rather than text, so they are skipped.
            if (key.nameLength != Key::kFree) {
                FreeText(&key);
            }
        }
    }
}

void KeyPool::Reset() noexcept {
    // Owned blocks are freed first, while m_chunk and m_used still bound the walk over the slots
    // in use.
    FreeOwnedTexts();
    m_chunk = 0;
    m_used = 0;
    // The free list points into chunks that will be handed out again in order, so it is dropped
    // rather than kept.
    m_free = nullptr;
    m_text.Reset();
}

void KeyPool::Trim() noexcept {
    // The chunk in use, m_chunk, and every chunk before it are kept.
    if (m_chunks.size() > m_chunk + 1) {
        m_chunks.resize(m_chunk + 1);
    }
    m_text.Trim();
}

}  // namespace qv_ini
