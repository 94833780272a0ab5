// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/SafeInteger.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "qv/zil/Exceptions.h"

using qv::zil::SafeInteger;
using qv::zil::exception::OutOfRange;

TEST(SafeInteger, ThrowsExactlyPastThirtyTwoBits) {
    // Each success sits right at the limit: 0x80000000 + 0x7FFFFFFF and 0x3FFFFFFF * 4 stay within
    // 32 bits, while the failing calls below go one step past it.
    EXPECT_EQ(0xFFFFFFFFu, SafeInteger::Add(0xFFFFFFFFu, 0));
    EXPECT_EQ(0xFFFFFFFFu, SafeInteger::Add(0x80000000u, 0x7FFFFFFFu));
    EXPECT_EQ(0xFFFFFFFCu, SafeInteger::Multiply(0x3FFFFFFFu, 4));
    EXPECT_EQ(0xFFFFFFF8u, SafeInteger::Multiply(0x1FFFFFFFu, 8));
    EXPECT_EQ(0u, SafeInteger::Multiply(0, 0xFFFFFFFFu));
    EXPECT_EQ(0u, SafeInteger::FromSigned(0));
    // The largest value FromSigned accepts; 0x100000000 below is one past it.
    EXPECT_EQ(0xFFFFFFFFu, SafeInteger::FromSigned(0xFFFFFFFFll));

    // Each operation records its own line of the header (the checks are inline); what()
    // carries no location.
    const std::function<void()> failing[] = {[] { SafeInteger::Add(0xFFFFFFFFu, 1); },
                                             [] { SafeInteger::Add(1, 0xFFFFFFFFu); },
                                             [] { SafeInteger::Add(0x80000000u, 0x80000000u); },
                                             [] { SafeInteger::Multiply(0x40000000u, 4); },
                                             [] { SafeInteger::Multiply(0x20000000u, 8); },
                                             [] { SafeInteger::Multiply(0x10000u, 0x10000u); },
                                             [] { SafeInteger::FromSigned(-1); },
                                             [] { SafeInteger::FromSigned(INT64_MIN); },
                                             [] { SafeInteger::FromSigned(0x100000000ll); }};
    // Add, Multiply and FromSigned each have a single throw site, so the nine failing calls must
    // leave exactly three distinct lines.
    std::set<int32_t> lines;
    for (const auto& operation : failing) {
        try {
            operation();
            // Reports which operation returned normally, by its index in the array.
            ADD_FAILURE() << "no throw from operation " << (&operation - failing);
        } catch (const OutOfRange& e) {
            // Compares with the header path as __FILE__ expands inside it, so the test depends on
            // the header being compiled under that spelling.
            EXPECT_STREQ("qv/zil/SafeInteger.h", e.file);
            EXPECT_STREQ("Out of range", e.what());
            lines.insert(e.line);
        }
    }
    EXPECT_EQ(lines.size(), 3u);
}
