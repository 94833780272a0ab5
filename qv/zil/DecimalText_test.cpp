// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/DecimalText.h"
#include "qv/zil/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using qv::zil::DecimalText;

namespace {

template <typename Integer>
std::string Text(Integer value) {
    char buffer[DecimalText::MaxLength<Integer>()];
    char* const end = buffer + sizeof buffer;
    return std::string(DecimalText::WriteBackwards(value, end), end);
}

}  // namespace

// The extremes fill the room MaxLength promises; a sign only when negative (the wide
// form and the other widths: IntegerToString_test).
TEST(DecimalText, ExtremesAndSigns) {
    EXPECT_EQ("0", Text(0));
    EXPECT_EQ("-128", Text(std::numeric_limits<int8_t>::min()));
    EXPECT_EQ("-9223372036854775808", Text(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("18446744073709551615", Text(std::numeric_limits<uint64_t>::max()));
}

// Reading back: digits only, at least one, never past the caller's limit (also where the
// limit is below a single digit or at the top of 64 bits); hexadecimal likewise, in
// either case.
TEST(DecimalText, ParseDecimalAndHexadecimal) {
    const uint64_t top = std::numeric_limits<uint64_t>::max();
    struct Row {
        const char* text;
        bool hex;
        uint64_t max;
        bool ok;
        uint64_t value;
    } const rows[] = {
        {"0", false, 0, true, 0},
        {"65535", false, 65535, true, 65535},
        {"65536", false, 65535, false, 0},
        {"9", false, 5, false, 0},
        {"18446744073709551615", false, top, true, top},
        {"18446744073709551616", false, top, false, 0},
        {"", false, top, false, 0},
        {"+1", false, top, false, 0},
        {"1 ", false, top, false, 0},
        {"ffFF", true, 0xFFFF, true, 0xFFFF},
        {"10000", true, 0xFFFF, false, 0},
        {"ffffffffffffffff", true, top, true, top},
        {"1ffffffffffffffff", true, top, false, 0},
        {"0x1", true, top, false, 0},
        {"g", true, top, false, 0},
    };
    for (const Row& row : rows) {
        uint64_t value = 7;
        const bool ok = row.hex ? qv::zil::HexText::Parse(row.text, row.max, value)
                                : DecimalText::Parse(row.text, row.max, value);
        EXPECT_EQ(ok, row.ok) << row.text;
        EXPECT_EQ(value, row.ok ? row.value : 7u) << row.text;
    }
    uint64_t leading = 0;
    EXPECT_EQ(3u, DecimalText::ReadLeading("123abc", 9, leading));
    EXPECT_EQ(123u, leading);
    EXPECT_EQ(3u, DecimalText::ReadLeading("1234", 2, leading)) << "one past the most asked for";
    EXPECT_EQ(0u, DecimalText::ReadLeading(" 1", 9, leading));
    EXPECT_EQ(-1, qv::zil::HexText::DigitValue('G'));
}
