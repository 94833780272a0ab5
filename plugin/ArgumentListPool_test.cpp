// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/ArgumentListPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qv::variable::remoteconfig {
namespace {

// A list given back comes out again empty, with its values' blocks; lists taken at the
// same time are different ones; Empty drops what is kept. Several threads taking and
// giving at once share nothing (the tsan build checks the hand-over).
TEST(ArgumentListPool, HandsKeptListsOutOncePerTaker) {
    ArgumentListPool pool;
    std::unique_ptr<ArgumentList> first = pool.Take();
    first->push_back("value");
    const char* block = (*first)[0].data();
    ArgumentList* const kept = first.get();
    pool.Give(std::move(first));

    std::unique_ptr<ArgumentList> again = pool.Take();
    std::unique_ptr<ArgumentList> other = pool.Take();
    EXPECT_EQ(again.get(), kept);
    EXPECT_NE(other.get(), kept);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(again->AppendForOverwrite(5).data(), block);
    pool.Give(std::move(again));
    pool.Empty();
    EXPECT_NE(pool.Take().get(), nullptr);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            const char letter = static_cast<char>('a' + t);
            for (int i = 0; i < 2000; ++i) {
                std::unique_ptr<ArgumentList> list = pool.Take();
                ASSERT_TRUE(list->empty());
                list->push_back(zil::ByteString(&letter, 1));
                ASSERT_EQ(list->size(), 1u);
                ASSERT_EQ((*list)[0][0], letter);
                pool.Give(std::move(list));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace
}  // namespace qv::variable::remoteconfig
