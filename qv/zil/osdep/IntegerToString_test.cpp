// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/IntegerToString.h"

#include <gtest/gtest.h>

#include <climits>

#include "qv/zil/Exceptions.h"

using qv::zil::WideString;
using qv::zil::exception::UnableToConvert;
using qv::zil::osdep::Digit;
using qv::zil::osdep::IntegerToString;

namespace {
// WideString is copied into a std::wstring by data and size, so that EXPECT_EQ can compare and
// print it.
std::wstring Text(const WideString& s) { return std::wstring(s.data(), s.size()); }
}  // namespace

// Upper-case digits, no prefix or padding; a sign only in radix 10, the bit pattern in any
// other; every width by its own size (long is 32 bits on the target, 64 bits here).
TEST(IntegerToString, EveryWidthAndRadix) {
    // Each row pairs the expected text with the actual result. The long, unsigned long, long long
    // and char rows go through the forwarding template to the fixed-width overload of the same
    // size and signedness. 'A' prints "65" whether char is signed or not.
    const std::pair<std::wstring, std::wstring> rows[] = {
        {L"FF", Text(IntegerToString(uint32_t{255}, 16))},
        {L"0", Text(IntegerToString(uint32_t{0}, 2))},
        {L"Z", Text(IntegerToString(uint32_t{35}, 36))},
        {std::wstring(32, L'1'), Text(IntegerToString(uint32_t{0xFFFFFFFF}, 2))},
        {L"18446744073709551615", Text(IntegerToString(UINT64_MAX, 10))},
        {L"3W5E11264SGSF", Text(IntegerToString(UINT64_MAX, 36))},
        {L"255", Text(IntegerToString(uint8_t{255}))},
        {L"-5", Text(IntegerToString(int32_t{-5}, 10))},
        {L"FFFFFFFB", Text(IntegerToString(int32_t{-5}, 16))},
        {L"FF", Text(IntegerToString(int8_t{-1}, 16))},
        {L"-1", Text(IntegerToString(int16_t{-1}, 10))},
        {L"-128", Text(IntegerToString(int8_t{-128}, 10))},
        {L"-2147483648", Text(IntegerToString(int32_t{INT32_MIN}, 10))},
        {L"-9223372036854775808", Text(IntegerToString(int64_t{INT64_MIN}, 10))},
        {L"-7", Text(IntegerToString(-7L))},
        {sizeof(long) == 4 ? L"FFFFFFF9" : L"FFFFFFFFFFFFFFF9", Text(IntegerToString(-7L, 16))},
        {L"4294967295", Text(IntegerToString(static_cast<unsigned long>(UINT32_MAX)))},
        {L"-1", Text(IntegerToString(-1LL))},
        {L"65", Text(IntegerToString('A'))}};
    for (const auto& row : rows) {
        // The rows have no names, so the pointer difference gives the failing row's index.
        EXPECT_EQ(row.first, row.second) << "row " << (&row - rows);
    }
}

TEST(IntegerToString, RadixOutsideTwoToThirtySixThrows) {
    // Radix 0 is caught before any division. Radices 1, 37 and 0xFFFFFFFF are rejected by Digit.
    for (uint32_t radix : {0u, 1u, 37u, 0xFFFFFFFFu}) {
        EXPECT_THROW(IntegerToString(uint32_t{0}, radix), UnableToConvert) << radix;
        // No radix in this list is 10, so the negative value takes the unsigned bit-pattern path
        // and still throws.
        EXPECT_THROW(IntegerToString(int64_t{-5}, radix), UnableToConvert) << radix;
        EXPECT_THROW(IntegerToString(uint8_t{200}, radix), UnableToConvert) << radix;
    }
    // A value equal to the radix is out of range, while 9 in radix 10 is the largest valid digit.
    EXPECT_THROW(Digit(10, 10), UnableToConvert);
    EXPECT_EQ(L'9', Digit(9, 10));
    try {
        IntegerToString(uint32_t{1}, 37);
    } catch (const UnableToConvert& e) {
        // The test expects the exception to record the path of the source that threw it, and a
        // fixed message.
        EXPECT_STREQ("qv/zil/osdep/IntegerToString.cpp", e.file);
        EXPECT_STREQ("Unable to convert.", e.what());
    }
}
