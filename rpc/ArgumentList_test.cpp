// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/ArgumentList.h"

#include <gtest/gtest.h>

namespace qv {
namespace variable {
namespace remoteconfig {
namespace {

using zil::ByteString;

// A list used again reuses its values' blocks, except a block larger than kKeptBytes, and
// reads as a new list after Clear.
TEST(ArgumentList, ClearKeepsSmallBlocksForTheNextValues) {
    ArgumentList list;
    list.push_back("alpha");
    list.AppendForOverwrite(ArgumentList::kKeptBytes + 1);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], ByteString("alpha"));
    const char* small = list[0].data();

    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(list.AppendForOverwrite(5).data(), small) << "the kept block is used again";
    EXPECT_LT(list.AppendForOverwrite(1).capacity(), ArgumentList::kKeptBytes)
        << "the large block was given back";
    list.push_back("b");
    EXPECT_EQ(list, (ArgumentList{list[0], list[1], "b"}));
    EXPECT_EQ(list[0].size(), 5u);
}

}  // namespace
}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
