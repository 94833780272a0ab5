// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The store as text, as both writers put it on disk. Serialising never touches a file, so a
// value that cannot be split fails before anything is opened.
#include "config/IniModel.h"

#include <cstdio>

using qv_ini::Key;
using qv_ini::Section;

namespace {

const char kNullSection[] = "(null)";

// True when the reader would take the text for a value enclosed in quotes.
bool EnclosedInQuotes(std::string_view piece) {
    return piece.size() >= 2 && (piece.front() == '"' || piece.front() == '\'') &&
           piece.back() == piece.front();
}

// True when this store's reader strips the quote character from an enclosed value.
bool Strips(const IniStore& store, int quote) {
    return (quote == '"' && (store.parseFlags & kIniParseDoubleQuotes)) ||
           (quote == '\'' && (store.parseFlags & kIniParseSingleQuotes));
}

// The quote character this store's reader strips (double first), or 0.
int StrippedQuote(const IniStore& store) {
    return Strips(store, '"') ? '"' : (Strips(store, '\'') ? '\'' : 0);
}

// The quote character the value is written between, chosen so that this store's reader
// gives the value back as it is: the key's own when the reader strips it (one it keeps
// would stay in the value); none for a plain value; else a quote the reader strips, around
// a value that would otherwise lose its enclosing quotes, its edge blanks, or, being empty,
// the whole key.
int WrittenQuote(const IniStore& store, std::string_view value, int keyQuote) {
    if (keyQuote && Strips(store, keyQuote)) {
        return keyQuote;
    }
    if (!value.empty() && EnclosedInQuotes(value) && Strips(store, value.front())) {
        return value.front();
    }
    const bool lost = value.empty()
                          ? !(store.parseFlags & kIniParseKeepEmpty)
                          : qv_ini::IsSpace(value.front()) || qv_ini::IsSpace(value.back());
    return lost ? StrippedQuote(store) : 0;
}

// How one key is written as continuation pieces: its value cut into pieces named after the
// key, `spaces` blanks, "Line" and a counter, each piece at most `allowance` bytes.
struct Pieces {
    int quote;
    size_t spaces;
    size_t allowance;
};

void AppendPiece(std::string* out, const Key& key, const Pieces& pieces, const char* separator,
                 int counter, std::string_view piece) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", counter);
    *out += key.Name();
    out->append(pieces.spaces, ' ');
    *out += "Line";
    *out += number;
    *out += separator;
    if (pieces.quote) {
        *out += static_cast<char>(pieces.quote);
    }
    *out += piece;
    if (pieces.quote) {
        *out += static_cast<char>(pieces.quote);
    }
    *out += '\n';
}

// The end of the next piece of value starting at begin, or begin when no piece fits. With a
// break character the search for a cut starts just after the last one that fits, and goes on
// from the allowance down when no cut is possible before it.
size_t PieceEnd(const IniStore& store, const Key& key, int quote, size_t begin, size_t allowance) {
    const std::string_view value = key.Value();
    // Reading trims every piece and strips the quotes of a piece enclosed in them: an unquoted
    // piece must not begin or end in white space, nor begin and end with one quote character.
    auto cuttable = [&](size_t end) {
        return quote || (!qv_ini::IsSpace(value[end - 1]) &&
                         (end == value.size() || !qv_ini::IsSpace(value[end])) &&
                         !EnclosedInQuotes(value.substr(begin, end - begin)));
    };
    const bool restFits = value.size() - begin <= allowance;
    const size_t limit = restFits ? value.size() : begin + allowance;
    size_t start = limit;
    if (store.breakCharacter && !restFits) {
        const size_t at = value.substr(begin, allowance).rfind(store.breakCharacter);
        if (at != std::string_view::npos) {
            start = begin + at + 1;
        }
    }
    for (size_t end = start; end > begin; --end) {
        if (cuttable(end)) {
            return end;
        }
    }
    for (size_t end = limit; end > start; --end) {
        if (cuttable(end)) {
            return end;
        }
    }
    return begin;
}

// The value in continuation pieces; kIniCannotSplit (out as it was) when no piece fits. An
// empty value is one empty piece.
int AppendPieces(std::string* out, const IniStore& store, const Key& key, const Pieces& pieces,
                 const char* separator) {
    const size_t size = out->size();
    if (key.Value().empty()) {
        AppendPiece(out, key, pieces, separator, 1, {});
        return 0;
    }
    int counter = 1;
    for (size_t begin = 0; begin < key.Value().size(); ++counter) {
        size_t end = PieceEnd(store, key, pieces.quote, begin, pieces.allowance);
        if (end == begin) {
            out->resize(size);
            return kIniCannotSplit;
        }
        AppendPiece(out, key, pieces, separator, counter, key.Value().substr(begin, end - begin));
        begin = end;
    }
    return 0;
}

// The key as pieces between `quote`, within the max line length when one is set.
int AppendPiecesQuoted(std::string* out, const IniStore& store, const Key& key, int quote,
                       size_t spaces, const char* separator) {
    Pieces pieces{quote, spaces, static_cast<size_t>(-1)};
    if (store.maxLineLength >= 0) {
        const int64_t allowance = static_cast<int64_t>(store.maxLineLength) - 11 -
                                  static_cast<int64_t>(key.Name().size() + spaces) -
                                  (quote ? 2 : 0);
        if (allowance <= 0) {
            return kIniCannotSplit;
        }
        pieces.allowance = static_cast<size_t>(allowance);
    }
    return AppendPieces(out, store, key, pieces, separator);
}

// True when the text begins with bytes that the reader takes for a byte order mark.
bool StartsLikeMark(const std::string& text) {
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 || text.compare(0, 2, "\xFF\xFE") == 0 ||
           text.compare(0, 2, "\xFE\xFF") == 0;
}

// True when a key of the section is named like a continuation key that the pieces of key,
// written with that many blanks before "Line", could meet (same text before its " Line").
bool MeetsContinuationName(const Section& section, const Key& key, size_t spaces) {
    for (const Key* other : section.keys) {
        size_t baseLength = 0;
        int32_t number = 0;
        if (other != &key && qv_ini::ContinuationOf(other->Name(), &baseLength, &number)) {
            const std::string_view name = other->Name();
            const size_t at = name.find(" Line");
            if (at + 1 == key.Name().size() + spaces &&
                qv_ini::SameName(name.substr(0, key.Name().size()), key.Name()) &&
                name.find_first_not_of(' ', key.Name().size()) >= at) {
                return true;
            }
        }
    }
    return false;
}

// Writes the key at position in the section. A key that is not the first of its name in the
// section (two keys of one name come from joined continuation keys) is written as
// continuation pieces again, with one blank more before "Line" per earlier key of the name,
// so that it reads back as a key of its own behind the first one instead of replacing it.
// Pieces that would not read back as this key give kIniCannotSplit: a name containing
// " Line" (the reader would not join them), a key named like a continuation key right
// after them (the reader would join it too), or one named like a piece.
int AppendKey(std::string* out, const IniStore& store, const Section& section, size_t position,
              const char* separator, size_t separatorLength, bool continuationNames) {
    const Key& key = *section.keys[position];
    size_t earlier = 0;
    if (section.Find(key.Name()) != &key) {
        for (size_t i = 0; i < position; ++i) {
            earlier += qv_ini::SameName(section.keys[i]->Name(), key.Name()) ? 1 : 0;
        }
    }
    const int quote = WrittenQuote(store, key.Value(), key.quote);
    const size_t quotes = quote ? 2 : 0;
    const size_t length = key.Name().size() + separatorLength + key.Value().size() + quotes;
    if (earlier == 0 &&
        (store.maxLineLength < 0 || length <= static_cast<size_t>(store.maxLineLength))) {
        *out += key.Name();
        *out += separator;
        if (quote) {
            *out += static_cast<char>(quote);
        }
        *out += key.Value();
        if (quote) {
            *out += static_cast<char>(quote);
        }
        *out += '\n';
        return 0;
    }
    const size_t spaces = earlier + 1;
    size_t baseLength = 0;
    int32_t number = 0;
    if (key.Name().find(" Line") != std::string_view::npos ||
        (position + 1 < section.keys.size() &&
         qv_ini::ContinuationOf(section.keys[position + 1]->Name(), &baseLength, &number)) ||
        (continuationNames && MeetsContinuationName(section, key, spaces))) {
        return kIniCannotSplit;
    }
    int rc = AppendPiecesQuoted(out, store, key, quote, spaces, separator);
    if (rc == kIniCannotSplit && !quote && StrippedQuote(store)) {
        // A run of white space longer than a piece: unquoted pieces would lose it, quoted
        // ones keep it (the key reads back with that quote character).
        rc = AppendPiecesQuoted(out, store, key, StrippedQuote(store), spaces, separator);
    }
    return rc;
}

}  // namespace

namespace qv_ini {

int Serialize(const IniStore& store, std::string* out) {
    const uint32_t flags = store.writeFlags;
    const bool compact = (flags & kIniWriteCompact) != 0;
    const char* separator = (flags & kIniWriteSpacedEquals) ? " = " : "=";
    const size_t separatorLength = (flags & kIniWriteSpacedEquals) ? 3 : 1;
    out->clear();
    if (flags & kIniWriteBom) {
        *out += "\xEF\xBB\xBF";
    }
    for (size_t i = 0; i < store.sections.size(); ++i) {
        const Section& section = *store.sections[i];
        const bool fromFile = section.line >= 0;
        // Only a leading "(null)" section with keys goes without a header, and only when this
        // store's reader puts the keys before the first header there (kIniParseColon):
        // anywhere else its keys would be read back into the section before it, or dropped.
        const bool headless = i == 0 && section.name == kNullSection && !section.keys.empty() &&
                              (store.parseFlags & kIniParseColon);
        if (compact && !fromFile && i > 0 && store.sections[i - 1]->line >= 0) {
            *out += '\n';
        }
        if (!headless) {
            *out += '[';
            *out += section.name;
            *out += "]\n";
        }
        bool continuationNames = false;
        for (const Key* key : section.keys) {
            size_t baseLength = 0;
            int32_t number = 0;
            continuationNames =
                continuationNames || ContinuationOf(key->Name(), &baseLength, &number);
        }
        for (size_t k = 0; k < section.keys.size(); ++k) {
            int rc =
                AppendKey(out, store, section, k, separator, separatorLength, continuationNames);
            if (rc < 0) {
                return rc;
            }
        }
        if (!(compact && (fromFile || section.name == kNullSection))) {
            *out += '\n';
        }
    }
    // A header-less "(null)" section whose first key begins with such bytes would lose them
    // on reading (EF BB BF is skipped) or make the file unreadable (FF FE and FE FF give
    // -3): the UTF-8 mark in front is the one the reader skips, and the key stays whole.
    if (!(flags & kIniWriteBom) && StartsLikeMark(*out)) {
        out->insert(0, "\xEF\xBB\xBF");
    }
    return 0;
}

}  // namespace qv_ini
