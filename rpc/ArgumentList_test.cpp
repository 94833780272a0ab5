// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/ArgumentList.h"

#include <gtest/gtest.h>

#include <string>

#include "rpc/testing/ArgumentListTestPeer.h"

namespace qv::variable::remoteconfig {
namespace {

using zil::ByteString;

// A list used again reuses its values' blocks up to kKeptBytes each, and reads as a new list
// after Clear; growing moves the blocks instead of copying them; what a large request took
// beyond kKeptValues values of kKeptBytes is given back.
TEST(ArgumentList, ClearKeepsABoundedSetOfBlocks) {
    ArgumentList list;
    list.push_back("alpha");
    list.AppendForOverwrite(ArgumentList::kKeptBytes + 1);
    EXPECT_EQ(list.AppendForOverwrite(ArgumentList::kKeptBytes).capacity(),
              ArgumentList::kKeptBytes)
        << "grown exactly, so that it is kept";
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], ByteString("alpha"));
    const char* small = list[0].data();
    const char* largestKept = list[2].data();

    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(list.AppendForOverwrite(5).data(), small) << "the kept block is used again";
    EXPECT_LT(list.AppendForOverwrite(1).capacity(), ArgumentList::kKeptBytes)
        << "the large block was given back";
    EXPECT_EQ(list.AppendForOverwrite(ArgumentList::kKeptBytes).data(), largestKept);
    list.PopBack();
    list.push_back("b");
    EXPECT_EQ(list, (ArgumentList{list[0], list[1], "b"}));
    EXPECT_EQ(list[0].size(), 5u);

    const ByteString large(std::string(300, 'v').c_str());
    for (uint32_t i = 0; i < 16 * ArgumentList::kKeptValues; ++i) {
        list.push_back(large);
    }
    EXPECT_EQ(list[0].data(), small) << "growing moves the blocks";
    list.Clear();
    const uint64_t bound =
        ArgumentList::kKeptValues * (sizeof(ByteString) + uint64_t(ArgumentList::kKeptBytes) + 1);
    EXPECT_LE(ArgumentListTestPeer::KeptBytes(list), bound);
}

}  // namespace
}  // namespace qv::variable::remoteconfig
