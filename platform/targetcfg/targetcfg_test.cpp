// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "platform/targetcfg/targetcfg.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Anything but a buffer of six bytes is refused untouched. The build machine may or may not
// have a suitable interface (the end-to-end test sets a known one); either way two calls
// agree and a success writes exactly six bytes.
TEST(TargetCfg, RefusesBadArgumentsAndAnswersConsistently) {
    std::array<unsigned char, 8> first, second;
    first.fill(0xEE);
    second.fill(0xEE);
    EXPECT_NE(0, targetcfgGetDefaultMACAddress(nullptr, 6));
    for (unsigned int length : {0u, 5u, 7u}) {
        EXPECT_NE(0, targetcfgGetDefaultMACAddress(first.data(), length)) << length;
    }
    EXPECT_EQ(first, second);
    const int r1 = targetcfgGetDefaultMACAddress(first.data(), 6);
    const int r2 = targetcfgGetDefaultMACAddress(second.data(), 6);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first[6] == 0xEE && first[7] == 0xEE);
}

}  // namespace
