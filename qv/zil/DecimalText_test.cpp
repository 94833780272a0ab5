// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/DecimalText.h"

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

// The extremes of each width fill the room MaxLength promises; signs only when negative.
TEST(DecimalText, ExtremesAndSigns) {
    EXPECT_EQ("0", Text(0));
    EXPECT_EQ("-1", Text(-1));
    EXPECT_EQ("10", Text(10));
    EXPECT_EQ("-128", Text(std::numeric_limits<int8_t>::min()));
    EXPECT_EQ("255", Text(std::numeric_limits<uint8_t>::max()));
    EXPECT_EQ("-2147483648", Text(std::numeric_limits<int32_t>::min()));
    EXPECT_EQ("4294967295", Text(std::numeric_limits<uint32_t>::max()));
    EXPECT_EQ("-9223372036854775808", Text(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("18446744073709551615", Text(std::numeric_limits<uint64_t>::max()));
    wchar_t wide[DecimalText::MaxLength<int16_t>()];
    wchar_t* const first = DecimalText::WriteBackwards(int16_t(-32768), wide + 6);
    EXPECT_EQ(std::wstring(L"-32768"), std::wstring(first, wide + 6));
}
