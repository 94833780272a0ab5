// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The in-memory model behind IniStore (private to config/): sections and keys in order, with
// an index beside each ordered list from a name to the first element of that name, so that
// lookups stay fast on large files while the answer is still "the first match in order"
// (always for the sections; for the keys of a section once it has more than kIndexThreshold).
// Key records live in chunks of std::vector reserved once, where they never move; the text of
// the keys read from a file lives in one arena until the next read, and a key changed later
// owns its text. So a name or value pointer from the getters stays valid until its own key
// changes or goes away, or the store is re-read or freed, and reading a large file costs few
// allocations. Not thread-safe, like the store itself.
#pragma once

#include "config/IniFileStamp.h"
#include "config/IniNameTable.h"
#include "config/IniStore.h"
#include "config/IniText.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv_ini {

// Names compare after trimming white space at both ends, byte by byte after toupper.
std::string_view Trim(std::string_view text);
std::string_view TrimRight(std::string_view text);

// Sections with more keys than this get a name index; smaller ones are scanned.
constexpr size_t kIndexThreshold = 16;

struct Key {
    char* text = nullptr;  // name, NUL, value, NUL: in the store's file text or in owned
    uint32_t nameLength = 0;
    uint32_t valueLength = 0;
    int32_t line = -1;
    int quote = 0;
    std::unique_ptr<char[]> owned;  // the text of a key made or changed after reading

    std::string_view Name() const { return {text, nameLength}; }
    std::string_view Value() const { return {ValueText(), valueLength}; }
    const char* NameText() const { return text; }
    const char* ValueText() const { return text + nameLength + 1; }
    uint32_t Hash() const { return HashName(Name()); }
};

struct Section {
    IniStore* store = nullptr;  // whose keys these are
    std::string name;           // trimmed
    uint32_t hash = 0;          // HashName(name)
    int32_t line = -1;
    std::vector<Key*> keys;
    NameTable index;  // positions in keys, filled only once the section has many keys
    bool indexed = false;

    std::string_view Name() const { return name; }
    uint32_t Hash() const { return hash; }

    Key* Find(std::string_view trimmedName, size_t* position = nullptr) const;
    // Leaves the section as it was when memory runs out.
    Key* Append(std::string_view name, std::string_view value, int32_t line, int quote);
    void Erase(size_t position);  // never fails
    void Reindex();

    // Reading a file: while a section has at most kIndexThreshold keys the reader merges a
    // repeated name itself (Find); beyond, it only appends, without looking for an earlier key
    // of the name or indexing. FinishReading then merges every later key of a name into the
    // first one (which takes its value, line and quote, as reading key by key would have done)
    // and builds the index once, at its final size.
    Key* AppendWhileReading(std::string_view name, std::string_view value, int32_t line, int quote);
    void FinishReading();  // may throw std::bad_alloc, leaving the section unindexed
};

}  // namespace qv_ini

struct IniStore {
    // Every key, in chunks that never grow past kKeysPerChunk, so that no record moves.
    static constexpr size_t kKeysPerChunk = 256;
    std::vector<std::vector<qv_ini::Key>> keyRecords;
    std::vector<qv_ini::Key*> freeKeys;            // records of removed keys, for the next ones
    std::pmr::monotonic_buffer_resource fileText;  // text of the keys read, until the next read
    bool reading = false;                          // new text goes to fileText
    std::vector<std::unique_ptr<qv_ini::Section>> sections;
    qv_ini::Section* current = nullptr;
    int mergeDuplicates = 1;
    std::unique_ptr<char[]> scratch;
    size_t scratchSize = 0;
    int32_t maxLineLength = kIniDefaultMaxLineLength;
    char breakCharacter = 0;
    uint32_t writeFlags = kIniDefaultWriteFlags;
    uint32_t parseFlags = kIniDefaultParseFlags;
    std::string path;
    qv_ini::FileStamp fileStamp;     // of the file at path when it was last read or written
    qv_ini::NameTable sectionIndex;  // positions in sections

    // The section of that name (current one first, then the first in order); makes it
    // current. Null when absent or the name is null.
    qv_ini::Section* FindSection(const char* name);
    qv_ini::Section* FindSection(std::string_view trimmedName);
    // Leaves the store as it was when memory runs out.
    qv_ini::Section* AppendSection(std::string_view name, int32_t line);
    void EraseSection(size_t position);  // never fails
    qv_ini::NameTable BuildSectionIndex() const;
    void Clear();
    // The key of that section and name, or null.
    qv_ini::Key* FindKey(const char* section, const char* key);

    // Keys and their text: while reading, text goes to fileText, else to a block of the key's
    // own. A key with copies of name and value; leaves the store as it was on failure.
    qv_ini::Key* MakeKey(std::string_view name, std::string_view value, int32_t line, int quote);
    // Name and value replaced (they may point into the key's own text); the key is left as it
    // was on failure.
    void SetText(qv_ini::Key* key, std::string_view name, std::string_view value);
    // Gives from's value, line and quote to into, whose name is the same but for case, and
    // drops from; into takes from's text, with its own spelling of the name copied over.
    void MoveValue(qv_ini::Key* from, qv_ini::Key* into) noexcept;
    void DropKey(qv_ini::Key* key) noexcept;
};

namespace qv_ini {

// Runs f and turns memory exhaustion into kIniNoMemory.
template <class F>
int NoThrow(F&& f) noexcept {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return kIniNoMemory;
    } catch (const std::length_error&) {
        return kIniNoMemory;
    }
}

// True for the name of a continuation key ("Path Line0001": the first " Line" followed by
// decimal digits only), with the length of its trimmed base name and its number.
bool ContinuationOf(std::string_view name, size_t* baseLength, int32_t* number);

// Serialises the store as the writers put it on disk; 0, or kIniCannotSplit.
int Serialize(const IniStore& store, std::string* out);

}  // namespace qv_ini
