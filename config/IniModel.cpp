// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Sections, keys and their name indexes; store life and options.
#include "config/IniModel.h"

#include <cstring>

namespace qv_ini {

std::string_view TrimRight(std::string_view text) {
    size_t end = text.size();
    // IsSpace decides what counts as a blank; an all-blank text trims to empty.
    while (end > 0 && IsSpace(text[end - 1])) {
        --end;
    }
    return text.substr(0, end);
}

std::string_view Trim(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin])) {
        ++begin;
    }
    return TrimRight(text.substr(begin));
}

// Without an index, the keys are scanned in order, so the first key with a matching name wins.
Key* Section::Find(std::string_view trimmedName, size_t* position) const {
    if (!indexed) {
        // Names that differ mostly differ in length or in the last character (numbered keys),
        // so those are compared first.
        const size_t size = trimmedName.size();
        // The last character is upper-cased so that "key1" and "KEY1" still compare equal; "key10"
        // and "key11" are told apart without a full name comparison.
        const unsigned char last = size ? AsciiCase::Upper(trimmedName[size - 1]) : 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            const Key& key = *keys[i];
            if (key.nameLength == size &&
                (size == 0 || AsciiCase::Upper(key.text[size - 1]) == last) &&
                SameName(key.Name(), trimmedName)) {
                if (position) {
                    *position = i;
                }
                return keys[i];
            }
        }
        return nullptr;
    }
    // With an index, the hash narrows the search and NameTable::kAbsent stands for no match.
    const size_t found = index.Find(keys, trimmedName, HashName(trimmedName));
    if (found == NameTable::kAbsent) {
        return nullptr;
    }
    if (position) {
        *position = found;
    }
    return keys[found];
}

Key* Section::Append(std::string_view name, std::string_view value, int32_t line, int quote) {
    // The room is reserved before the key is made, so push_back cannot fail once the key exists
    // and leave it unreferenced.
    if (keys.capacity() == keys.size()) {
        keys.reserve(keys.empty() ? 8 : keys.size() * 2);
    }
    Key* key = store->MakeKey(name, value, line, quote);
    keys.push_back(key);  // cannot throw: there is room
    try {
        if (indexed) {
            index.Insert(keys, keys.size() - 1);  // keeps an earlier key of the same name
        } else if (keys.size() > kIndexThreshold) {
            Reindex();
        }
    } catch (...) {
        keys.pop_back();
        store->DropKey(key);
        throw;
    }
    return key;
}

// No index and no duplicate check while reading; FinishReading merges keys with the same name
// afterwards.
Key* Section::AppendWhileReading(std::string_view name, std::string_view value, int32_t line,
                                 int quote) {
    if (keys.capacity() == keys.size()) {
        keys.reserve(keys.empty() ? 8 : keys.size() * 2);
    }
    Key* key = store->MakeKey(name, value, line, quote);
    keys.push_back(key);  // cannot throw: there is room
    return key;
}

void Section::FinishReading() {
    if (keys.size() <= kIndexThreshold) {
        return;  // read key by key: no duplicates
    }
    index.Clear();
    indexed = false;
    NameTable fresh;
    fresh.Reserve(keys.size());
    size_t kept = 0;
    // keys[kept] is written before the Insert, so the table sees the key at its compacted
    // position; Insert returns the position of the first key with that name. For example, with
    // "a=1" then "A=2", position 0 keeps the spelling "a" and takes the value 2.
    for (Key* key : keys) {
        keys[kept] = key;
        const size_t first = fresh.Insert(keys, kept);  // no allocation: reserved
        if (first == kept) {
            ++kept;
        } else {
            store->MoveValue(key, keys[first]);
        }
    }
    // Shrinks to the number of keys kept, so the merged duplicates leave the list.
    keys.resize(kept);
    index = std::move(fresh);
    indexed = true;
}

void Section::Erase(size_t position) {
    // The index is updated before the list, because it refers to keys by their position in it.
    if (indexed) {
        index.Remove(keys, position);
    }
    Key* gone = keys[position];
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(position));
    store->DropKey(gone);
}

// A section at or below the threshold ends up with an empty table and is scanned.
void Section::Reindex() {
    try {
        NameTable fresh;
        if (keys.size() > kIndexThreshold) {
            fresh.Reserve(keys.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                fresh.Insert(keys, i);
            }
        }
        index = std::move(fresh);
        indexed = keys.size() > kIndexThreshold;
    } catch (...) {
        index.Clear();  // lookups fall back to scanning the list
        indexed = false;
        throw;
    }
}

}  // namespace qv_ini

using qv_ini::Key;
using qv_ini::Section;

Key* IniStore::MakeKey(std::string_view name, std::string_view value, int32_t line, int quote) {
    Key* key = nullptr;
    if (freeKeys.empty()) {
        // Records are reserved a chunk at a time and never exceed that room, so earlier Key
        // objects never move and pointers to them stay valid.
        if (keyRecords.empty() || keyRecords.back().size() == kKeysPerChunk) {
            // Room on the free list for every record, those of the new chunk included.
            const size_t records = (keyRecords.size() + 1) * kKeysPerChunk;
            // freeKeys is kept large enough to hold every record, so the push_back in DropKey
            // cannot throw.
            if (freeKeys.capacity() < records) {
                freeKeys.reserve(2 * records);
            }
            std::vector<Key> chunk;
            chunk.reserve(kKeysPerChunk);
            keyRecords.push_back(std::move(chunk));
        }
        key = &keyRecords.back().emplace_back();  // within the capacity: no record moves
    } else {
        key = freeKeys.back();
        freeKeys.pop_back();
    }
    try {
        SetText(key, name, value);
    } catch (...) {
        DropKey(key);  // cannot fail: its record left the free list just now
        throw;
    }
    key->line = line;
    key->quote = quote;
    return key;
}

void IniStore::SetText(Key* key, std::string_view name, std::string_view value) {
    // A key keeps its lengths in 32 bits.
    if (name.size() >= UINT32_MAX || value.size() >= UINT32_MAX - name.size() - 1) {
        throw std::bad_alloc();
    }
    const size_t size = name.size() + value.size() + 2;
    std::unique_ptr<char[]> owned;
    char* text = nullptr;
    // While reading, text comes from fileText and is freed in one go by Clear; after reading, each
    // key gets a block of its own.
    if (reading) {
        text = static_cast<char*>(fileText.allocate(size, 1));
    } else {
        owned.reset(new char[size]);
        text = owned.get();
    }
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = '\0';
    std::memcpy(text + name.size() + 1, value.data(), value.size());
    text[size - 1] = '\0';
    key->owned = std::move(owned);  // the old text goes only now: name and value may be in it
    key->text = text;
    key->nameLength = static_cast<uint32_t>(name.size());
    key->valueLength = static_cast<uint32_t>(value.size());
}

// The surviving key into keeps its own spelling of the name, copied over from's equal-length name,
// and takes from's value, line and quote; from is then dropped.
void IniStore::MoveValue(Key* from, Key* into) noexcept {
    std::memcpy(from->text, into->text, into->nameLength);  // same length: same name
    into->text = from->text;
    into->owned = std::move(from->owned);
    into->valueLength = from->valueLength;
    into->line = from->line;
    into->quote = from->quote;
    DropKey(from);
}

void IniStore::DropKey(Key* key) noexcept {
    key->owned.reset();
    freeKeys.push_back(key);  // cannot throw: there is room for every record
}

Section* IniStore::FindSection(std::string_view trimmedName) {
    const uint32_t hash = qv_ini::HashName(trimmedName);
    // The current section is checked first, by hash and then by name, before the index is
    // searched.
    if (current && current->hash == hash && qv_ini::SameName(current->name, trimmedName)) {
        return current;
    }
    const size_t found = sectionIndex.Find(sections, trimmedName, hash);
    if (found == qv_ini::NameTable::kAbsent) {
        return nullptr;
    }
    current = sections[found].get();
    return current;
}

Section* IniStore::FindSection(const char* name) {
    return name ? FindSection(qv_ini::Trim(name)) : nullptr;
}

Section* IniStore::AppendSection(std::string_view name, int32_t line) {
    auto section = std::make_unique<Section>();
    section->store = this;
    section->name.assign(name);
    section->hash = qv_ini::HashName(section->name);
    section->line = line;
    Section* raw = section.get();
    sections.push_back(std::move(section));
    try {
        // If the index insert fails, the section is taken back out so that the list and the index
        // stay in step.
        sectionIndex.Insert(sections, sections.size() - 1);
    } catch (...) {
        sections.pop_back();
        throw;
    }
    return raw;
}

void IniStore::EraseSection(size_t position) {
    Section* gone = sections[position].get();
    // current is cleared so that it never points to a section that has been freed.
    if (current == gone) {
        current = nullptr;
    }
    // The index is updated while the section is still at its position, before the list moves the
    // later sections down.
    sectionIndex.Remove(sections, position);
    for (Key* key : gone->keys) {
        DropKey(key);
    }
    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(position));
}

qv_ini::NameTable IniStore::BuildSectionIndex() const {
    qv_ini::NameTable fresh;
    for (size_t i = 0; i < sections.size(); ++i) {
        fresh.Insert(sections, i);
    }
    return fresh;
}

void IniStore::Clear() {
    current = nullptr;
    sectionIndex.Clear();
    sections.clear();
    // Dropped keys are forgotten along with their records; fileText is released last, after
    // nothing refers to its text any more.
    freeKeys.clear();  // keeps its room, for the records of the next read
    keyRecords.clear();
    fileText.release();
}

Key* IniStore::FindKey(const char* section, const char* key) {
    // A null key name finds nothing, and so does a null section name through FindSection.
    if (!key) {
        return nullptr;
    }
    Section* found = FindSection(section);
    return found ? found->Find(qv_ini::Trim(key)) : nullptr;
}

IniStore* IniCreate() {
    try {
        auto store = std::make_unique<IniStore>();
        store->scratchSize = 256;
        store->scratch = std::make_unique<char[]>(store->scratchSize);
        return store.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void IniDestroy(IniStore* store) { delete store; }

int IniSetWriteOptions(IniStore* store, int32_t maxLineLength, int breakCharacter,
                       uint32_t writeFlags) {
    // Only break characters from 0 to 127 are accepted; any other value leaves every option
    // unchanged and returns kIniNotInt. maxLineLength is stored as given, -1 included.
    if (breakCharacter < 0 || breakCharacter >= 128) {
        return kIniNotInt;
    }
    store->maxLineLength = maxLineLength;
    store->breakCharacter = static_cast<char>(breakCharacter);
    store->writeFlags = writeFlags;
    return 1;
}

int IniSetParseFlags(IniStore* store, uint32_t flags) {
    store->parseFlags = flags;
    return 1;
}
