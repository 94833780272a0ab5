// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Fuzz target: the INI parser, setters and writer. The first input byte chooses the parse
// flags and the write options, the rest is the file: IniReadStream reads it from an in-memory
// stream, IniWriteStream writes the store back, and a second store reads that text with the
// same flags. Then the same store is changed through the setters, driven by the lines of the
// file taken three at a time, and goes through the same round trip. After each round trip
// both stores must hold the same sections and keys in order, with the same names and values,
// and a lookup of every key of every section must give what it gave before the save.
//
// Option byte: bits 0-3 parse flags 0x01 keep empty, 0x02 double quotes, 0x04 single
// quotes, 0x08 colon; bits 4-5 the max line length and break character (-1/none, 80/none,
// 32/',', 20/' '); bit 6 " = " between key and value; bit 7 byte order mark and compact
// blank lines.
//
// Setter lines (section, key, value): a value beginning with "-" deletes the key, with "!"
// the section, with '"' sets the rest by IniSetString, with "\" by IniSetEscaped, with "#"
// by IniSetInt of its length; any other value is set by IniSetValue without quotes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/IniStore.h"
#include "fuzz/FuzzCheck.h"

namespace {

struct StoreDeleter {
    void operator()(IniStore* store) const { IniDestroy(store); }
};
using Store = std::unique_ptr<IniStore, StoreDeleter>;

struct Options {
    uint32_t parseFlags;
    int32_t maxLineLength;
    int breakCharacter;
    uint32_t writeFlags;
};

Options OptionsFrom(uint8_t byte) {
    static const int32_t kLengths[4] = {-1, 80, 32, 20};
    static const int kBreaks[4] = {0, 0, ',', ' '};
    Options options;
    options.parseFlags = byte & 0x0F;
    options.maxLineLength = kLengths[(byte >> 4) & 3];
    options.breakCharacter = kBreaks[(byte >> 4) & 3];
    options.writeFlags = ((byte & 0x40) ? kIniWriteSpacedEquals : 0u) |
                         ((byte & 0x80) ? (kIniWriteBom | kIniWriteCompact) : 0u);
    return options;
}

Store MakeStore(const Options& options) {
    Store store(IniCreate());
    QV_FUZZ_CHECK(store != nullptr, "IniCreate failed");
    QV_FUZZ_CHECK(IniSetParseFlags(store.get(), options.parseFlags) == 1,
                  "IniSetParseFlags failed");
    QV_FUZZ_CHECK(IniSetWriteOptions(store.get(), options.maxLineLength, options.breakCharacter,
                                     options.writeFlags) == 1,
                  "IniSetWriteOptions failed");
    return store;
}

// IniReadStream over the bytes through a read-only memory stream; 1 when the C library
// cannot open one (an empty buffer, on some versions).
int Read(IniStore* store, const std::string& text) {
    std::string buffer = text;
    FILE* stream = fmemopen(&buffer[0], buffer.size(), "rb");
    if (stream == nullptr) {
        return 1;
    }
    const int rc = IniReadStream(store, stream);
    std::fclose(stream);
    return rc;
}

int Write(IniStore* store, std::string& text) {
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    QV_FUZZ_CHECK(stream != nullptr, "open_memstream failed");
    const int rc = IniWriteStream(store, stream, 1);  // a memory stream cannot be truncated
    std::fclose(stream);
    text.assign(data, size);
    std::free(data);
    return rc;
}

// Every section, and for each key its name, its value and what a lookup by its name gives.
std::string Lookups(IniStore* store) {
    std::string out;
    const int sections = IniSectionCount(store);
    for (int i = 1; i <= sections; ++i) {
        const char* name = nullptr;
        QV_FUZZ_CHECK(IniSectionName(store, i, &name) == 1,
                      "IniSectionName failed within the count");
        const std::string section = name;
        out += "[" + section + "]\n";
        const int keys = IniKeyCount(store, section.c_str());
        for (int k = 1; k <= keys; ++k) {
            const char* key = nullptr;
            const char* value = nullptr;
            const char* found = nullptr;
            QV_FUZZ_CHECK(IniKeyName(store, section.c_str(), k, &key) == 1 &&
                              IniKeyValue(store, section.c_str(), k, &value) == 1 &&
                              IniGetValue(store, section.c_str(), key, &found) == 1,
                          "a key within the count cannot be read or looked up");
            out += std::string(key) + "=" + value + " -> " + found + "\n";
        }
    }
    return out;
}

// Text with the bytes outside printable ASCII as \xNN, for the report of a finding.
std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 0x20 && c < 0x7F && c != '\\') || c == '\n') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// What may make the writer refuse with -2: a line longer than the max line length (a value
// to split, where no piece may fit), and a key name containing " Line" (pieces named after it
// would not join back, and a key named like a piece may be joined into pieces before it).
struct SplitHazards {
    bool longLine = false;
    bool lineInName = false;
};

SplitHazards HazardsOf(IniStore* store, const Options& options) {
    SplitHazards hazards;
    for (int i = 1; i <= IniSectionCount(store); ++i) {
        const char* name = nullptr;
        IniSectionName(store, i, &name);
        const std::string section = name;
        for (int k = 1; k <= IniKeyCount(store, section.c_str()); ++k) {
            const char* key = nullptr;
            const char* value = nullptr;
            IniKeyName(store, section.c_str(), k, &key);
            IniKeyValue(store, section.c_str(), k, &value);
            const size_t line = std::string(key).size() + 3 + std::string(value).size() + 2;
            hazards.longLine =
                hazards.longLine ||
                (options.maxLineLength >= 0 && line > static_cast<size_t>(options.maxLineLength));
            hazards.lineInName =
                hazards.lineInName || std::string(key).find(" Line") != std::string::npos;
        }
    }
    return hazards;
}

// Writes the store, reads the text back with the same flags and compares.
void RoundTrip(IniStore* first, const Options& options) {
    const std::string before = Lookups(first);
    std::string written;
    const int writeRc = Write(first, written);
    if (writeRc == kIniCannotSplit) {
        // Only a value longer than a line, where no piece fits or the pieces would not read
        // back as that key (a name containing " Line", or a key named like a piece nearby).
        const SplitHazards hazards = HazardsOf(first, options);
        QV_FUZZ_CHECK(hazards.longLine || hazards.lineInName,
                      "-2 without a value to split or a name like a continuation key");
        return;
    }
    QV_FUZZ_CHECK(writeRc == 0, "writing to a memory stream failed");
    Store second = MakeStore(options);
    const int rereadRc = Read(second.get(), written);
    QV_FUZZ_CHECK(rereadRc == 0 || (rereadRc == 1 && written.empty()),
                  "the written text does not read");
    const std::string after = Lookups(second.get());
    if (after != before) {
        std::fprintf(stderr, "written text:\n%s\nstore before:\n%s\nstore read back:\n%s\n",
                     Escaped(written).c_str(), Escaped(before).c_str(), Escaped(after).c_str());
        QV_FUZZ_CHECK(false, "save then reload changed the store or a lookup");
    }
}

// Applies the setter lines to the store.
void Change(IniStore* store, const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin <= text.size() && lines.size() < 24) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        const char* section = lines[i].c_str();
        const char* key = lines[i + 1].c_str();
        const std::string& value = lines[i + 2];
        const char* rest = value.empty() ? "" : value.c_str() + 1;
        switch (value.empty() ? 0 : value[0]) {
            case '-':
                IniDeleteKey(store, section, key);
                break;
            case '!':
                IniDeleteSection(store, section);
                break;
            case '"':
                IniSetString(store, section, key, rest);
                break;
            case '\\':
                IniSetEscaped(store, section, key, rest);
                break;
            case '#':
                IniSetInt(store, section, key, static_cast<int32_t>(value.size()));
                break;
            default:
                IniSetValue(store, section, key, value.c_str(), 0);
                break;
        }
    }
}

// -3 exactly when the text starts with a UTF-16 or UTF-32 byte order mark.
bool StartsWithWideMark(const std::string& text) {
    auto at = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() >= 4 && ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) ||
                             (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF))) {
        return true;
    }
    if (text.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        return false;
    }
    return text.size() >= 2 &&
           ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const Options options = OptionsFrom(data[0]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    Store store = MakeStore(options);
    const int readRc = Read(store.get(), text);
    if (readRc == 1) {
        return 0;
    }
    if (StartsWithWideMark(text)) {
        QV_FUZZ_CHECK(readRc == kIniWideEncoding && IniSectionCount(store.get()) == 0,
                      "a UTF-16 or UTF-32 mark was not refused with -3 and an empty store");
        return 0;
    }
    QV_FUZZ_CHECK(readRc == 0, "reading from a memory stream failed");
    RoundTrip(store.get(), options);
    Change(store.get(), text);
    RoundTrip(store.get(), options);
    return 0;
}
