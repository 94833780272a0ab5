// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Character rules of the INI store, as the "C" locale defines them: white space (isspace)
// of single bytes, and the name rules built on upper-casing (names compare byte by byte after
// toupper, qv::zil::AsciiCase). Compile-time tables: usable from any thread, at any time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "qv/zil/AsciiCase.h"

namespace qv_ini {

struct CharTables {
    std::array<bool, 256> space{};
};

constexpr CharTables MakeCharTables() {
    CharTables t{};
    for (int c = 0; c < 256; ++c) {
        t.space[c] = c == ' ' || (c >= '\t' && c <= '\r');
    }
    return t;
}

inline constexpr CharTables kCharTables = MakeCharTables();

inline bool IsSpace(char c) { return kCharTables.space[static_cast<unsigned char>(c)]; }

using qv::zil::AsciiCase;

inline uint32_t HashName(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        hash = (hash ^ AsciiCase::Upper(c)) * 16777619u;
    }
    return hash;
}

inline bool SameName(std::string_view a, std::string_view b) { return AsciiCase::Equal(a, b); }

}  // namespace qv_ini
