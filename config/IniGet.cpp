// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Typed and escaped getters.
#include "config/IniModel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "qv/zil/DecimalText.h"
#include "qv/zil/HexText.h"

using qv_ini::Key;

namespace {

// Optional white space, at most one sign directly before one or more decimal digits,
// optional white space; magnitudes above 4294967295 are refused.
bool ReadMagnitude(std::string_view text, bool* negative, uint64_t* magnitude) {
    size_t i = 0;
    while (i < text.size() && qv_ini::IsSpace(text[i])) {
        ++i;
    }
    *negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        *negative = text[i] == '-';
        ++i;
    }
    // find_first_not_of gives npos when digits run to the end, and min clamps that to the size;
    // for " 42 " the digits are "42" at [1,3).
    const size_t digits = std::min(text.find_first_not_of("0123456789", i), text.size());
    uint64_t value = 0;
    // The one bound of 4294967295 serves both signed and unsigned callers, which narrow the range
    // themselves.
    if (!qv::zil::DecimalText::Parse(text.substr(i, digits - i), 4294967295u, value)) {
        return false;
    }
    i = digits;
    while (i < text.size() && qv_ini::IsSpace(text[i])) {
        ++i;
    }
    *magnitude = value;
    // Trailing text other than white space refuses the number: "12abc" stops at 'a' and gives
    // false.
    return i == text.size();
}

// The key, or null when absent; *blank tells whether its value is only white space.
Key* FindForNumber(IniStore* store, const char* section, const char* key, bool* blank) {
    // A blank value counts as absent for the typed getters, so "num=" yields 0 rather than a parse
    // error.
    Key* found = store->FindKey(section, key);
    *blank = found && qv_ini::Trim(found->Value()).empty();
    return found;
}

// Copies at most size-1 bytes and always terminates; size 0 writes nothing.
void CopyBounded(const std::string_view text, char* buffer, size_t size) {
    if (size == 0) {
        return;
    }
    buffer[0] = '\0';
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

int Duplicate(std::string_view text, char** copy) {
    // Allocated with malloc so callers release the copy with free.
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p) {
        return kIniNoMemory;
    }
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    *copy = p;
    return 1;
}

// Decodes the value into the scratch buffer; its length through *length.
int DecodeEscaped(IniStore* store, std::string_view value, size_t* length) {
    const size_t need = value.size() + 1;
    // Decoding never lengthens the text, so value.size()+1 bytes always suffice; the buffer is
    // remade when too small or more than 1024 bytes larger than needed, at least 256 bytes.
    if (store->scratchSize < need || store->scratchSize > need + 1024) {
        size_t size = need > 256 ? need : 256;
        char* fresh = new (std::nothrow) char[size];
        if (!fresh) {
            return kIniNoMemory;
        }
        // Text returned by an earlier IniGetEscaped lives in this buffer, so any later decode
        // overwrites or replaces it.
        store->scratch.reset(fresh);
        store->scratchSize = size;
    }
    char* out = store->scratch.get();
    size_t n = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // A backslash in the last position has nothing to escape and is copied as is.
        if (c != '\\' || i + 1 == value.size()) {
            out[n++] = c;  // a lone backslash at the very end stays
            continue;
        }
        char next = value[++i];
        int high = -1;
        int low = -1;
        // The bound keeps value[i+2] in range; "\x4" at the end has too few digits and yields x
        // and 4.
        if (next == 'x' && i + 2 < value.size()) {
            high = qv::zil::HexText::DigitValue(value[i + 1]);
            low = qv::zil::HexText::DigitValue(value[i + 2]);
        }
        if (next == 'n') {
            out[n++] = '\n';
        } else if (next == 't') {
            out[n++] = '\t';
        } else if (high >= 0 && low >= 0) {
            // "\x41" gives 4*16+1 = 65, and the two digits are skipped.
            out[n++] = static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out[n++] = next;  // any other escaped character, "\x" without two hex digits too
        }
    }
    out[n] = '\0';
    *length = n;
    return 1;
}

}  // namespace

// Returns 0 when absent or blank and kIniNotInt on bad text or range; a negative magnitude may
// reach 2147483648 so INT32_MIN fits, and negating in 64 bits avoids overflow.
int IniGetInt(IniStore* store, const char* section, const char* key, int32_t* value) {
    bool blank = false;
    Key* found = FindForNumber(store, section, key, &blank);
    if (!found || blank) {
        return 0;
    }
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ReadMagnitude(found->Value(), &negative, &magnitude) ||
        magnitude > (negative ? 2147483648u : 2147483647u)) {
        return kIniNotInt;
    }
    *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                      : static_cast<int32_t>(magnitude);
    return 1;
}

int IniGetUnsigned(IniStore* store, const char* section, const char* key, uint32_t* value) {
    bool blank = false;
    Key* found = FindForNumber(store, section, key, &blank);
    if (!found || blank) {
        return 0;
    }
    bool negative = false;
    uint64_t magnitude = 0;
    // A minus sign is refused even before zero, so "-0" gives kIniNotUnsigned.
    if (!ReadMagnitude(found->Value(), &negative, &magnitude) || negative) {
        return kIniNotUnsigned;
    }
    *value = static_cast<uint32_t>(magnitude);
    return 1;
}

int IniGetDouble(IniStore* store, const char* section, const char* key, double* value) {
    bool blank = false;
    Key* found = FindForNumber(store, section, key, &blank);
    if (!found || blank) {
        return 0;
    }
    auto same = qv_ini::SameName;
    std::string_view name = qv_ini::Trim(found->Value());
    if (same(name, "Inf") || same(name, "+Inf")) {
        *value = std::numeric_limits<double>::infinity();
        return 1;
    }
    if (same(name, "-Inf")) {
        *value = -std::numeric_limits<double>::infinity();
        return 1;
    }
    // strtod reads the untrimmed text and must consume all valueLength bytes, so trailing white
    // space is refused here, and errno catches out-of-range input such as 1e999.
    const char* text = found->ValueText();
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text, &end);
    if (errno != 0 || end != text + found->valueLength) {
        return kIniNotDouble;
    }
    *value = parsed;
    return 1;
}

// Only the spellings True and False are accepted after trimming; "1" or "yes" give kIniNotBool.
int IniGetBool(IniStore* store, const char* section, const char* key, bool* value) {
    bool blank = false;
    Key* found = FindForNumber(store, section, key, &blank);
    if (!found || blank) {
        return 0;
    }
    auto same = qv_ini::SameName;
    std::string_view name = qv_ini::Trim(found->Value());
    if (same(name, "True") || same(name, "False")) {
        *value = same(name, "True");
        return 1;
    }
    return kIniNotBool;
}

int IniGetString(IniStore* store, const char* section, const char* key, char* buffer, size_t size) {
    // Emptied first so a missing key still leaves a terminated empty buffer.
    CopyBounded("", buffer, size);
    Key* found = store->FindKey(section, key);
    if (!found) {
        return 0;
    }
    CopyBounded(found->Value(), buffer, size);
    return 1;
}

int IniGetStringDup(IniStore* store, const char* section, const char* key, char** copy) {
    Key* found = store->FindKey(section, key);
    return found ? Duplicate(found->Value(), copy) : 0;
}

// On success *text points into the store's scratch buffer and stays valid only until the next
// decode on this store.
int IniGetEscaped(IniStore* store, const char* section, const char* key, const char** text) {
    Key* found = store->FindKey(section, key);
    if (!found) {
        return 0;
    }
    size_t length = 0;
    int rc = DecodeEscaped(store, found->Value(), &length);
    if (rc == 1) {
        *text = store->scratch.get();
    }
    return rc;
}

int IniGetEscapedString(IniStore* store, const char* section, const char* key, char* buffer,
                        size_t size) {
    CopyBounded("", buffer, size);
    Key* found = store->FindKey(section, key);
    if (!found) {
        return 0;
    }
    size_t length = 0;
    int rc = DecodeEscaped(store, found->Value(), &length);
    if (rc == 1) {
        CopyBounded(std::string_view(store->scratch.get(), length), buffer, size);
    }
    return rc;
}

int IniGetEscapedDup(IniStore* store, const char* section, const char* key, char** copy) {
    Key* found = store->FindKey(section, key);
    if (!found) {
        return 0;
    }
    size_t length = 0;
    int rc = DecodeEscaped(store, found->Value(), &length);
    // A decode failure passes its code through and no copy is made.
    return rc == 1 ? Duplicate(std::string_view(store->scratch.get(), length), copy) : rc;
}
