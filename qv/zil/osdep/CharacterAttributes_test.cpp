// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/CharacterAttributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qv/zil/Exceptions.h"

namespace qv {
namespace zil {
namespace osdep {
namespace {

// Converts through wchar_t and back to uint32_t, so the expected rows compare as unsigned values
// even where wchar_t is signed.
uint32_t Upper(const CharacterAttributes& attributes, uint32_t codePoint) {
    return static_cast<uint32_t>(attributes.ToUpper(static_cast<wchar_t>(codePoint)));
}

// The classic locale folds ASCII letters only; a named one folds its own letters.
TEST(CharacterAttributesTest, UpperCasesThroughItsLocale) {
    const CharacterAttributes classic;
    // The test needs the host to provide a "C.UTF-8" locale; if it is missing, MakeLocale throws
    // InvalidArgument2 and the test fails here.
    const CharacterAttributes utf8("C.UTF-8");
    const struct {
        uint32_t in;
        uint32_t classic;
        uint32_t utf8;
    } rows[] = {{'a', 'A', 'A'},
                {'{', '{', '{'},
                {0xE9, 0xE9, 0xC9},
                {0xFF, 0xFF, 0x178},
                {0x3B1, 0x3B1, 0x391},
                {0xDF, 0xDF, 0xDF},
                {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},   // beyond Unicode, and negative as a
                {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};  // signed wchar_t
    // Each row is checked against both locales, and a failure prints the input in hex.
    for (const auto& row : rows) {
        EXPECT_EQ(row.classic, Upper(classic, row.in)) << std::hex << row.in;
        EXPECT_EQ(row.utf8, Upper(utf8, row.in)) << std::hex << row.in;
    }
    EXPECT_EQ('Z', classic.ToUpper('z'));
    EXPECT_EQ('\xE9', classic.ToUpper('\xE9'));  // negative where char is signed
    EXPECT_EQ('\xE9', utf8.ToUpper('\xE9')) << "a lone byte of UTF-8 is not a letter";
    // A copied object keeps the same std::locale, so it upper-cases the same way as the original.
    const CharacterAttributes copy = classic;
    EXPECT_EQ('B', copy.ToUpper('b'));
}

TEST(CharacterAttributesTest, RejectedLocaleNameThrowsInvalidArgument2WithTheReason) {
    try {
        // The name must be one the C++ library rejects; if it is accepted, ADD_FAILURE records the
        // missing throw.
        CharacterAttributes attributes("xx_NOWHERE.UTF-8");
        ADD_FAILURE() << "no throw";
    } catch (const exception::InvalidArgument2& e) {
        const char prefix[] = "Invalid argument(s): ";
        EXPECT_EQ(0, std::strncmp(prefix, e.what(), sizeof(prefix) - 1)) << e.what();
        EXPECT_GT(std::strlen(e.what()), sizeof(prefix) - 1) << "the library's reason follows";
        EXPECT_EQ(static_cast<int32_t>(0x8ABC700F), e.GetCode());
        // The throw happens in MakeLocale, so the recorded file is the implementation's, not this
        // test's.
        EXPECT_STREQ("qv/zil/osdep/CharacterAttributes.cpp", e.file);
        EXPECT_GT(e.line, 0);
    }
    // The standard library rejects a null locale name with an exception, which MakeLocale turns
    // into a thrown zil exception.
    EXPECT_THROW(CharacterAttributes(static_cast<const char*>(nullptr)),
                 exception::InvalidArgument);
}

}  // namespace
}  // namespace osdep
}  // namespace zil
}  // namespace qv
