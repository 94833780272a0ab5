// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/AsciiCase.h"

#include <gtest/gtest.h>

using qv::zil::AsciiCase;

// The folding edges: only a to z move; the bytes beside them and every byte from 128 up
// (a Latin-1 letter included) stay, as toupper leaves them in the "C" locale.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    const struct {
        char in;
        unsigned char out;
    } rows[] = {{'a', 'A'}, {'z', 'Z'}, {'`', '`'},   {'{', '{'},     {'A', 'A'},
                {'Z', 'Z'}, {'@', '@'}, {'\0', '\0'}, {'\xE9', 0xE9}, {'\xFF', 0xFF}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.out, AsciiCase::Upper(row.in)) << "byte " << int(row.in);
    }
    EXPECT_TRUE(AsciiCase::Equal("Zebra-x", "zEBRA-X"));
    EXPECT_FALSE(AsciiCase::Equal("ab", "abc"));
    EXPECT_FALSE(AsciiCase::Equal("\xE9", "\xC9"));  // Latin-1 e-acute and E-acute
    EXPECT_FALSE(AsciiCase::Equal("[", "{"));        // 0x5B and 0x7B differ by the case bit
}
