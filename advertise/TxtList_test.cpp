// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/TxtList.h"

#include "advertise/testing/FakeAvahi.h"

#include <avahi-common/malloc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qv::variable::remoteconfig {
namespace {

// Copies each node using its stored size rather than strlen, so embedded NULs survive; the order
// is the list's, head first.
std::vector<std::string> Strings(AvahiStringList* list) {
    std::vector<std::string> out;
    for (; list != nullptr; list = avahi_string_list_get_next(list)) {
        out.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(list)),
                         avahi_string_list_get_size(list));
    }
    return out;
}

const std::uint8_t* Bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

class TxtListTest : public ::testing::Test {
protected:
    // Resetting on both sides gives each test the default fake (MAC 02:1A:2B:3C:4D:5E, macResult
    // 0, empty call log) and joins any fake poll thread left running.
    void SetUp() override { testing::Reset(); }
    void TearDown() override { testing::Reset(); }
};

TEST_F(TxtListTest, PairsAreAddedWithTheirLengthAndFoundByKey) {
    // The variable's own address is a non-null value, so the check below shows that TxtListNew
    // overwrites it.
    AvahiStringList* list = reinterpret_cast<AvahiStringList*>(&list);  // garbage before New
    TxtListNew(&list);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, TxtListHasKey(&list, "supportTolvane"));
    EXPECT_EQ(0, TxtListHasKey(nullptr, "MAC"));

    // Only the first 3 bytes of "yes-and-more" are kept, giving "supportTolvane=yes".
    EXPECT_EQ(0, TxtListAddPair(&list, "supportTolvane", 3, Bytes("yes-and-more")));
    EXPECT_EQ(0, TxtListAddPair(&list, "bin", 3, Bytes("a\0b")));
    // A zero length gives "empty=" with nothing after the equals sign.
    EXPECT_EQ(0, TxtListAddPair(&list, "empty", 0, Bytes("")));
    // Avahi puts each new pair at the head.
    EXPECT_EQ(
        (std::vector<std::string>{"empty=", std::string("bin=a\0b", 7), "supportTolvane=yes"}),
        Strings(list));
    EXPECT_EQ(1, TxtListHasKey(&list, "bin"));
    // A prefix of a key does not count as the key.
    EXPECT_EQ(0, TxtListHasKey(&list, "support"));

    // Refused without change.
    EXPECT_EQ(-6, TxtListAddPair(&list, "neg", -1, Bytes("x")));
    EXPECT_EQ(-6, TxtListAddPair(&list, nullptr, 1, Bytes("x")));
    EXPECT_EQ(-6, TxtListAddPair(nullptr, "k", 1, Bytes("x")));
    // Still 3 pairs: none of the three refused calls added or released anything.
    EXPECT_EQ(3u, Strings(list).size());

    TxtListFree(&list);
    EXPECT_EQ(nullptr, list);
    // Freeing through a null address must simply return.
    TxtListFree(nullptr);
}

// An allocator that fails every request once armed.
std::atomic<bool> g_failAllocations{false};

TEST_F(TxtListTest, AListThatCannotGrowIsReleasedAndLeftEmpty) {
    // Once armed, every allocating hook returns null while free keeps working, so TxtListAddPair
    // can still release the old list.
    static const AvahiAllocator failing = {
        [](size_t size) { return g_failAllocations ? nullptr : std::malloc(size); }, std::free,
        [](void* p, size_t size) { return g_failAllocations ? nullptr : std::realloc(p, size); },
        [](size_t n, size_t size) { return g_failAllocations ? nullptr : std::calloc(n, size); }};
    avahi_set_allocator(&failing);
    AvahiStringList* list = nullptr;
    // The first pair is added before arming so there is something that could be leaked.
    ASSERT_EQ(0, TxtListAddPair(&list, "supportTolvane", 3, Bytes("yes")));
    g_failAllocations = true;
    EXPECT_EQ(-5, TxtListAddPair(&list, "MAC", 3, Bytes("abc")));
    g_failAllocations = false;
    EXPECT_EQ(nullptr, list);  // the earlier pair is released, not leaked (checked by ASan)
    // Restores Avahi's default allocator so later tests are not affected.
    avahi_set_allocator(nullptr);
}

TEST_F(TxtListTest, DefaultMacIsUpperCaseHexAndAddedOnlyOnce) {
    // Only bytes 0 and 5 change from the default {02,1A,2B,3C,4D,5E}, giving "0A:1A:2B:3C:4D:F0".
    testing::Fake().mac[0] = 0x0a;
    testing::Fake().mac[5] = 0xf0;
    char text[kMacTextSize + 2];
    // The two spare bytes filled with '#' show that nothing is written past kMacTextSize bytes.
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(0, FormatDefaultMac(text));
    EXPECT_STREQ("0A:1A:2B:3C:4D:F0", text);
    EXPECT_EQ('#', text[kMacTextSize]);

    AvahiStringList* list = nullptr;
    ASSERT_EQ(0, TxtListAddPair(&list, "supportTolvane", 3, Bytes("yes")));
    ASSERT_EQ(0, TxtAddDefaultMac(&list));
    EXPECT_EQ((std::vector<std::string>{"MAC=0A:1A:2B:3C:4D:F0", "supportTolvane=yes"}),
              Strings(list));
    // A list that has a MAC keeps it: no second pair, the library is not even asked.
    std::size_t mark = testing::Fake().Mark();
    // Changing the MAC now would show in the list if the library were asked again.
    testing::Fake().mac[0] = 0x77;
    ASSERT_EQ(0, TxtAddDefaultMac(&list));
    EXPECT_EQ(2u, Strings(list).size());
    EXPECT_EQ(1, TxtListHasKey(&list, "MAC"));
    EXPECT_EQ("MAC=0A:1A:2B:3C:4D:F0", Strings(list)[0]);
    EXPECT_TRUE(testing::Fake().CallsSince(mark).empty());
    TxtListFree(&list);

    // A null address changes nothing; an empty list gets the MAC alone.
    EXPECT_EQ(0, TxtAddDefaultMac(nullptr));
    // After the free the list is null, and the fake still holds mac[0] = 0x77, so the MAC comes
    // out as "77:...".
    ASSERT_EQ(0, TxtAddDefaultMac(&list));
    EXPECT_EQ(std::vector<std::string>{"MAC=77:1A:2B:3C:4D:F0"}, Strings(list));

    // An unreadable address leaves the buffer and the list untouched.
    testing::Fake().macResult = 5;
    // Ten bytes copies the NUL too, so the string compare below sees exactly "untouched".
    std::memcpy(text, "untouched", 10);
    EXPECT_EQ(-3, FormatDefaultMac(text));
    EXPECT_STREQ("untouched", text);
    TxtListFree(&list);
    // The list is null before the call, so staying null shows nothing was added.
    EXPECT_EQ(-3, TxtAddDefaultMac(&list));
    EXPECT_EQ(nullptr, list);
}

}  // namespace
}  // namespace qv::variable::remoteconfig
