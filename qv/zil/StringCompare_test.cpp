// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/StringCompare.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "qv/zil/AsciiCase.h"
#include "qv/zil/Exceptions.h"
#include "qv/zil/StringBase.h"

using namespace qv::zil;

// Only a to z fold; the bytes beside them and every byte from 128 up (a Latin-1 letter
// included) stand for themselves, as toupper leaves them in the "C" locale.
TEST(StringCompare, AsciiCaseFoldsOnlyAsciiLetters) {
    const std::pair<char, unsigned char> rows[] = {{'a', 'A'}, {'z', 'Z'},   {'`', '`'},
                                                   {'{', '{'}, {'A', 'A'},   {'Z', 'Z'},
                                                   {'@', '@'}, {'\0', '\0'}, {'\xE9', 0xE9}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.second, AsciiCase::Upper(row.first)) << "byte " << int(row.first);
    }
    EXPECT_TRUE(AsciiCase::Equal("Zebra-x", "zEBRA-X"));
    EXPECT_FALSE(AsciiCase::Equal("ab", "abc"));
    EXPECT_FALSE(AsciiCase::Equal("\xE9", "\xC9"));  // Latin-1 e-acute and E-acute
    EXPECT_FALSE(AsciiCase::Equal("[", "{"));        // 0x5B and 0x7B differ by the case bit
}

// Narrow rules answer the difference of the (folded) bytes at the first mismatch, or of
// the lengths (the terminator of a text takes part); wide rules the sign of the element
// order; the UTF-8 rule the order of the code points, then the bytes left on each side.
TEST(StringCompare, EachRuleAnswersItsOwnDifference) {
    using C = StringCompare;
    const std::pair<int32_t, int32_t> rows[] = {
        {C::TextIgnoreCase("abc", "ABD"), -1},
        {C::TextIgnoreCase("ab", "AB"), 0},
        {C::TextIgnoreCase(nullptr, ""), 0},
        {C::TextIgnoreCase("ab", "abc"), -67},
        {C::TextIgnoreCase("abc", "AB"), 67},
        {C::TextIgnoreCase("/lib/Z", "/lib/a"), 25},  // folds after an equal prefix too
        {C::TextIgnoreCase("/lib/x", "/lib/X"), 0},
        {C::Text(nullptr, "a") < 0 ? -1 : 1, -1},  // strcmp: only the sign is promised
        {C::RangesIgnoreCase("Text", 4, "tEXT", 4), 0},
        {C::RangesIgnoreCase("ab", 2, "ABcd", 4), -2},
        {C::RangesIgnoreCase("a\0b", 3, "A\0B", 3), 0},  // past embedded NULs
        {C::RangesIgnoreCase("/lib/Z", 6, "/lib/a", 6), 25},
        {C::Ranges("a\0a", 3, "a\0b", 3), -1},
        {C::Ranges("a", 1, "A", 1), 32},
        {C::Ranges("\xE9", 1, "z", 1), 0xE9 - 'z'},  // raw bytes are unsigned
        {C::Ranges("abc", 3, "", 0), 3},
        {C::TextIgnoreCase(L"Hello", L"hELLO"), 0},
        {C::TextIgnoreCase(L"ab", L"abc"), -1},
        {C::TextIgnoreCase(L"b", L"A"), 1},
        {C::TextIgnoreCase(nullptr, L""), 0},
        {C::Text(L"A", L"a"), -1},
        {C::RangesIgnoreCase(L"abc", 3, L"ABC", 3), 0},
        {C::RangesIgnoreCase(L"abc", 3, L"ABCD", 4), -1},
        {C::Ranges(L"abc", 3, L"abd", 3), -1},
        // U+00E9 (2 bytes) sorts before U+4E2D (3 bytes) by code point as well as by bytes.
        {C::Utf8Ranges("\xC3\xA9", 2, "\xE4\xB8\xAD", 3, false), -1},
        {C::Utf8Ranges("Ab\xC3\xA9", 4, "aB\xC3\xA9", 4, true), 0},
        {C::Utf8Ranges("Ab", 2, "aB", 2, false), -1},
        {C::Utf8Ranges("a", 1, "a\xC3\xA9", 3, false), -2},
        {C::Utf8Ranges("x\xE4\xB8\xAD", 4, "X", 1, true), 3},
        {C::Utf8Ranges(nullptr, 0, "", 0, true), 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.second, row.first) << "row " << (&row - rows);
    }
    EXPECT_THROW(C::Utf8Ranges("\xC3", 1, "a", 1, false), exception::InvalidSequence);
}
TEST(StringCompare, StringMembersAndPredicates) {
    const ByteString name("Access_Property");
    EXPECT_TRUE(name.IsEqual("access_property", CompareMode::IgnoreCase));
    EXPECT_TRUE(name.IsNotEqual("access_property"));
    EXPECT_TRUE(name.IsEqual(ByteString("ACCESS_PROPERTY"), CompareMode::Utf8IgnoreCase));
    EXPECT_TRUE(name.IsLess("b", CompareMode::IgnoreCase));
    EXPECT_TRUE(name.IsLess("a"));  // exact: upper-case letters sort first
    EXPECT_TRUE(name.IsGreater("a", CompareMode::IgnoreCase));
    EXPECT_EQ(-67, ByteString("ab").Compare("abc", CompareMode::IgnoreCase));
    EXPECT_EQ(-1, ByteString("ab").Compare(ByteString("abc"), CompareMode::IgnoreCase));

    const WideString wide(L"Session");
    EXPECT_TRUE(wide.IsEqual(L"SESSION", CompareMode::IgnoreCase));
    EXPECT_TRUE(wide.IsLess(WideString(L"session")));
    EXPECT_TRUE(wide == WideString(L"Session"));

    std::map<ByteString, int, LessIgnoreCase> table;
    table[ByteString("Invoke_Method")] = 1;
    table[ByteString("close_session")] = 2;
    EXPECT_EQ(1, table.count(ByteString("INVOKE_METHOD")));
    EXPECT_EQ(2, table[ByteString("Close_Session")]);
    EXPECT_EQ(2u, table.size());
}
