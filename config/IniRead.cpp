// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Reading an INI file: encoding check, line reader, parser and the joining of
// continuation keys ("Path Line0001", "Path Line0002", ...).
#include "config/IniLineReader.h"
#include "config/IniModel.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "qv/zil/DecimalText.h"

using qv_ini::Key;
using qv_ini::LineReader;
using qv_ini::Section;

namespace qv_ini {

// Finds the first " Line" and needs digits after it: "Path Line0002" gives base length 4 and
// number 2, while "Path Line" and "Path Line2x" are not continuation keys.
bool ContinuationOf(std::string_view name, size_t* baseLength, int32_t* number) {
    size_t at = name.find(" Line");
    if (at == std::string_view::npos || at + 5 == name.size()) {
        return false;
    }
    // The number: decimal digits and nothing else, within the target's long (32 bits).
    uint64_t value = 0;
    if (!qv::zil::DecimalText::Parse(name.substr(at + 5), INT32_MAX, value)) {
        return false;
    }
    // Names are kept trimmed: "Path  Line0001" joins into "Path", not "Path ".
    *baseLength = qv_ini::TrimRight(name.substr(0, at)).size();
    *number = static_cast<int32_t>(value);
    return true;
}

}  // namespace qv_ini

namespace {

// Text after the first ']' is ignored; a header without ']' or with an empty name is skipped, so
// the keys after it stay in the section that was current.
void ParseSectionHeader(IniStore* store, std::string_view line, int32_t lineNumber) {
    size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return;
    }
    std::string_view name = qv_ini::Trim(line.substr(1, close - 1));
    if (name.empty()) {
        return;
    }
    // A repeated header, in any case or spacing, reopens the earlier section, whose line then
    // moves to this latest header.
    Section* section = store->FindSection(name);
    if (!section) {
        section = store->AppendSection(name, lineNumber);
    }
    section->line = lineNumber;
    store->current = section;
}

// The separator is the first '=' or, with kIniParseColon, the first ':' if that comes earlier;
// ":=" counts as one two-character separator, so "a:=b" gives name "a" and value "b". Parse has
// already stripped leading white space, so the name is only trimmed on the right.
void ParseKeyLine(IniStore* store, std::string_view line, int32_t lineNumber) {
    const uint32_t flags = store->parseFlags;
    size_t separator = 0;
    size_t separatorLength = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '=') {
            separator = i;
            separatorLength = 1;
            break;
        }
        if (line[i] == ':' && (flags & kIniParseColon)) {
            separator = i;
            separatorLength = (i + 1 < line.size() && line[i + 1] == '=') ? 2 : 1;
            break;
        }
    }
    if (separatorLength == 0) {
        return;
    }
    std::string_view name = qv_ini::TrimRight(line.substr(0, separator));
    std::string_view value = qv_ini::Trim(line.substr(separator + separatorLength));
    if (name.empty() || (value.empty() && !(flags & kIniParseKeepEmpty))) {
        return;
    }
    // Keys before any header are dropped unless kIniParseColon is set, in which case they go into
    // a section "(null)" with line -1, reused if it exists.
    if (!store->current) {
        if (!(flags & kIniParseColon)) {
            return;
        }
        Section* null = store->FindSection(std::string_view("(null)"));
        store->current = null ? null : store->AppendSection("(null)", -1);
    }
    int quote = 0;
    // Quotes are stripped only when the same enabled quote opens and closes a value of at least
    // two characters: "\"b4\"" becomes b4 with quote set to the code of '"'.
    if (value.size() >= 2) {
        for (char q : {'"', '\''}) {
            bool enabled =
                q == '"' ? (flags & kIniParseDoubleQuotes) : (flags & kIniParseSingleQuotes);
            if (enabled && value.front() == q && value.back() == q) {
                quote = static_cast<unsigned char>(q);
                value = value.substr(1, value.size() - 2);
                break;
            }
        }
    }
    // Beyond kIndexThreshold keys, FinishReading merges repeated names.
    Section* section = store->current;
    // In a small section a repeated name is merged at once: the earlier key keeps its own spelling
    // and takes the new value, line and quote.
    Key* key = section->keys.size() <= qv_ini::kIndexThreshold ? section->Find(name) : nullptr;
    if (key) {
        store->SetText(key, key->Name(), value);
        key->line = lineNumber;
        key->quote = quote;
    } else {
        section->AppendWhileReading(name, value, lineNumber, quote);
    }
}

// A run starts at a key numbered 1 and takes every following continuation key numbered other than
// 1, whatever its base name; their values are concatenated into the first key, which is renamed to
// its trimmed base. joinedValue is a buffer reused across runs and sections.
void JoinContinuations(Section* section, std::string* joinedValue) {
    bool joined = false;
    auto& keys = section->keys;
    size_t i = 0;
    while (i < keys.size()) {
        size_t baseLength = 0;
        int32_t number = 0;
        if (!qv_ini::ContinuationOf(keys[i]->Name(), &baseLength, &number) || number != 1) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        size_t nextBase = 0;
        int32_t nextNumber = 0;
        while (end < keys.size() &&
               qv_ini::ContinuationOf(keys[end]->Name(), &nextBase, &nextNumber) &&
               nextNumber != 1) {
            ++end;
        }
        // The index is cleared before the first name changes or key goes, so it never holds stale
        // names or positions, and it is rebuilt once at the end.
        if (!joined) {
            section->index.Clear();  // names change and keys go: indexed again below
            section->indexed = false;
        }
        Key& first = *keys[i];
        joinedValue->assign(first.Value());
        for (size_t k = i + 1; k < end; ++k) {
            joinedValue->append(keys[k]->Value());
        }
        // The first key gets its new text before any other key is dropped, so if SetText fails,
        // every key of the run is still in place.
        section->store->SetText(&first, first.Name().substr(0, baseLength), *joinedValue);
        for (size_t k = i + 1; k < end; ++k) {
            section->store->DropKey(keys[k]);
        }
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i + 1),
                   keys.begin() + static_cast<std::ptrdiff_t>(end));
        joined = true;
        ++i;
    }
    if (joined) {
        section->Reindex();
    }
}

// Line numbers count every line, blank and comment lines included, starting at 1. Repeated names
// are merged by FinishReading before continuations are joined.
int Parse(IniStore* store, LineReader* reader) {
    store->Clear();
    std::string_view line;
    int32_t lineNumber = 0;
    int rc;
    while ((rc = reader->Next(&line)) == 1) {
        ++lineNumber;
        size_t begin = 0;
        while (begin < line.size() && qv_ini::IsSpace(line[begin])) {
            ++begin;
        }
        line.remove_prefix(begin);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            ParseSectionHeader(store, line, lineNumber);
        } else {
            ParseKeyLine(store, line, lineNumber);
        }
    }
    if (rc < 0) {
        return rc;
    }
    std::string joinedValue;
    for (auto& section : store->sections) {
        section->FinishReading();
        JoinContinuations(section.get(), &joinedValue);
    }
    return 0;
}

}  // namespace

// The four-byte UTF-32 marks are tested before the two-byte UTF-16 ones, since FF FE also begins
// the UTF-32 little-endian mark. A UTF-8 mark is skipped, and a stream shorter than four bytes is
// still parsed.
int IniReadStream(IniStore* store, FILE* stream) {
    if (!stream) {
        return kIniInvalid;
    }
    unsigned char head[4];
    size_t got = std::fread(head, 1, sizeof head, stream);
    if (got < sizeof head && std::ferror(stream)) {
        return kIniReadError;
    }
    if (got == 4 && ((head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 && head[3] == 0) ||
                     (head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF))) {
        return kIniWideEncoding;
    }
    size_t skip = 0;
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        skip = 3;
    } else if (got >= 2 &&
               ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        return kIniWideEncoding;
    }
    // The bytes read ahead go to the line reader instead of seeking back, so pipes work too.
    store->reading = true;  // text of the keys read goes to the store's file text
    const int rc = qv_ini::NoThrow([&] {
        auto reader = std::make_unique<LineReader>(
            stream, reinterpret_cast<const char*>(head) + skip, got - skip);
        return Parse(store, reader.get());
    });
    // Reset after NoThrow returns, also when memory ran out, so later keys own their text.
    store->reading = false;
    return rc;
}

int IniLoadFile(IniStore* store, const char* path) {
    if (!path || !*path) {
        return kIniInvalid;
    }
    // The "e" mode asks for close-on-exec. If opening fails, an existing path gives kIniCannotOpen
    // and a missing one kIniInvalid.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rbe"), &std::fclose);
    if (!file) {
        struct stat info;
        return ::stat(path, &info) == 0 ? kIniCannotOpen : kIniInvalid;
    }
    struct stat info;
    // The stamp comes from the open descriptor before reading, so it describes the file that was
    // read; a failed fstat leaves an empty stamp.
    const qv_ini::FileStamp stamp =
        ::fstat(fileno(file.get()), &info) == 0 ? qv_ini::FileStamp::Of(info) : qv_ini::FileStamp();
    int rc = IniReadStream(store, file.get());
    // Path and stamp are recorded only after a successful read.
    if (rc >= 0) {
        rc = qv_ini::NoThrow([&] {
            store->path = path;
            return 0;
        });
        store->fileStamp = stamp;
    }
    return rc;
}
