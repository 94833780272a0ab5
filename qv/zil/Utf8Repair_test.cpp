// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/Utf8Repair.h"

#include <gtest/gtest.h>

namespace qv {
namespace zil {
namespace {

// FFFD is spliced into literals by joining adjacent strings.
#define FFFD "\xEF\xBF\xBD"

TEST(Utf8Repair, ReplacesEachIllFormedPieceAndEveryNoncharacter) {
    struct Case {
        const char* what;
        std::string_view input;
        std::string_view expected;
    };
    // Literals are split after a hex escape, as in "Pr\xFC" "fstand", because "\xFCf" would be
    // read as a single escape. Overlong, surrogate and too-large forms each give one replacement
    // for the lead plus one per stray byte after it. For example, "\xF4\x90\x80\x80" fails at
    // 0x90, so it gives four.
    const Case cases[] = {
        {"valid text", "lab rig\x01 Pr\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80",
         "lab rig\x01 Pr\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"edges that are valid", "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBD\xEF\xB7\x8F",
         "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBD\xEF\xB7\x8F"},
        {"Latin-1 byte",
         "Pr\xFC"
         "fstand 3",
         "Pr" FFFD "fstand 3"},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         "a" FFFD FFFD "b"},
        {"C0, C1, F5 to FF", "\xC0\xC1\xF5\xFE\xFF", FFFD FFFD FFFD FFFD FFFD},
        {"overlongs", "\xC0\xAF\xE0\x80\xAF\xF0\x8F\xBF\xBF",
         FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD},
        {"surrogate", "\xED\xA0\x80x", FFFD FFFD FFFD "x"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
        {"cut short at the end", "ab\xE2\x82", "ab" FFFD},
        {"cut short before ASCII and before a lead", "\xF0\x9F\x98z\xE2\xC3\xBC",
         FFFD "z" FFFD "\xC3\xBC"},
        {"noncharacters", "\xEF\xB7\x90\xEF\xB7\xAF\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         FFFD FFFD FFFD FFFD FFFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, Utf8Repair::Repair(c.input));
        // Repairing the expected text must change nothing. This shows that U+FFFD and everything
        // Repair keeps pass unchanged.
        EXPECT_EQ(c.expected, Utf8Repair::Repair(c.expected));  // repaired text stays as it is
    }
}

TEST(Utf8Repair, PrefixEndsOnACharacterBoundary) {
    struct Case {
        std::string_view input;
        std::size_t maxBytes;
        std::string_view expected;
    };
    // The last row walks back from index 3 to 0, because every byte it passes is a continuation
    // byte, so nothing of the emoji is kept.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"a\xC3\xBC"
         "b",
         2, "a"},
        {"a\xC3\xBC"
         "b",
         3, "a\xC3\xBC"},
        {"a\xF0\x9F\x98\x80"
         "b",
         4, "a"},
        {"\xF0\x9F\x98\x80", 3, ""},
    };
    for (const Case& c : cases) {
        // The trace names the input and the limit of the row that failed.
        SCOPED_TRACE(std::string(c.input) + " / " + std::to_string(c.maxBytes));
        EXPECT_EQ(c.expected, Utf8Repair::Prefix(c.input, c.maxBytes));
    }
}

}  // namespace
}  // namespace zil
}  // namespace qv
