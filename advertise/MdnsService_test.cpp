// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/MdnsService.h"

#include "advertise/TxtList.h"
#include "advertise/testing/FakeAvahi.h"

#include <avahi-common/error.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::variable::remoteconfig {
namespace {

using ::testing::ElementsAre;
using Calls = std::vector<std::string>;

int Count(const Calls& calls, const std::string& name) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

class MdnsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { testing::Reset(); }
    void TearDown() override {
        MdnsServiceStop(m_pService);
        TxtListFree(&m_pTxt);
        testing::Reset();
    }

    testing::FakeAvahi& Fake() { return testing::Fake(); }

    int Start(const char* name = "target-a qv_variable_iotolvane") {
        return MdnsServiceStart(name, "_qv-iovar._tcp", "local", 80, &m_pTxt, &m_pService);
    }
    void Stop() {
        MdnsServiceStop(m_pService);
        m_pService = nullptr;
    }

    MdnsService* m_pService = nullptr;
    AvahiStringList* m_pTxt = nullptr;
};

// Every entry-group call off the poll thread is made under the poll lock (the fake counts
// the others in unlockedGroupCalls); the start registers before the poll thread runs.
TEST_F(MdnsServiceTest, StartRegistersBeforeThePollRunsAndStopReleasesInOrder) {
    const std::uint8_t yes[] = {'y', 'e', 's'};
    ASSERT_EQ(0, TxtListAddPair(&m_pTxt, "supportTolvane", 3, yes));
    ASSERT_EQ(0, Start());
    ASSERT_NE(nullptr, m_pService);
    EXPECT_EQ("commit", Fake().calls[Fake().calls.size() - 3]);  // then Unlock, PollStart
    EXPECT_EQ("PollStart", Fake().calls.back());
    EXPECT_EQ(0, Fake().unlockedGroupCalls);
    EXPECT_TRUE(Fake().lastAddArgumentsAsExpected);
    EXPECT_THAT(Fake().addedNames, ElementsAre("target-a qv_variable_iotolvane"));
    EXPECT_EQ("_qv-iovar._tcp", Fake().lastType);
    EXPECT_EQ("local", Fake().lastDomain);
    EXPECT_EQ(80, Fake().lastPort);
    EXPECT_THAT(Fake().lastTxt, ElementsAre("MAC=02:1A:2B:3C:4D:5E", "supportTolvane=yes"));
    // The caller's list got the MAC too; the record holds its own copy.
    EXPECT_EQ(1, TxtListHasKey(&m_pTxt, "MAC"));
    EXPECT_NE(m_pTxt, m_pService->txt);

    // The group is taken from the record under the lock and freed before the poll stops;
    // the late collision that the fake fires while the group is freed is ignored.
    std::size_t mark = Fake().Mark();
    Stop();
    EXPECT_THAT(Fake().CallsSince(mark),
                ElementsAre("Lock(0)", "Unlock(0)", "GroupFree(0)", "PollStop", "ClientFree"));
    EXPECT_TRUE(Fake().groupClearedBeforeFree);
    EXPECT_EQ(1u, Fake().addedNames.size());
    mark = Fake().Mark();
    MdnsServiceStop(nullptr);
    EXPECT_TRUE(Fake().CallsSince(mark).empty());
}

// The name reaches D-Bus as valid UTF-8 (a Latin-1 byte becomes U+FFFD).
TEST_F(MdnsServiceTest, CollisionsTakeTheAlternativeNameAndAFullGroupIsLeftAsItIs) {
    Fake().addResults = {AVAHI_ERR_COLLISION, AVAHI_ERR_COLLISION, 0};
    ASSERT_EQ(0, Start("lab rig \xFC"));
    EXPECT_THAT(Fake().addedNames,
                ElementsAre("lab rig \uFFFD", "lab rig \uFFFD #2", "lab rig \uFFFD #3"));
    EXPECT_STREQ("lab rig \uFFFD #3", m_pService->name);
    EXPECT_EQ(2, Count(Fake().calls, "reset"));
    EXPECT_EQ(1, Count(Fake().calls, "GroupNew(0)"));  // one group, reset and reused
    EXPECT_EQ(0, Fake().unlockedGroupCalls);
    Stop();

    // A group that holds entries is not added to; an error from is_empty is not "holds
    // entries".
    for (int isEmpty : {0, int{AVAHI_ERR_DISCONNECTED}}) {
        SCOPED_TRACE(isEmpty);
        testing::Reset();
        Fake().isEmptyResults = {isEmpty};
        ASSERT_EQ(0, Start());
        EXPECT_EQ(isEmpty == 0 ? 0u : 1u, Fake().addedNames.size());
        EXPECT_EQ(isEmpty == 0 ? 0 : 1, Count(Fake().calls, "commit"));
        Stop();
    }
}

// Avahi holds back every commit of one group from its 15th on by 20 s, so a target that
// loses name after name in a storm of equal names must not commit them all on one group.
TEST_F(MdnsServiceTest, AStormOfCollisionsCommitsAtMostFourteenTimesPerGroup) {
    ASSERT_EQ(0, Start("plant qv_variable_iotolvane"));
    for (int collision = 0; collision < 40; ++collision) {
        Fake().FireGroup(AVAHI_ENTRY_GROUP_COLLISION);
    }
    EXPECT_STREQ("plant qv_variable_iotolvane #41", m_pService->name);
    int commits = 0, most = 0, groups = 0;
    for (const std::string& call : Fake().calls) {
        if (call.rfind("GroupNew", 0) == 0) {
            ++groups;
            commits = 0;
        } else if (call == "GroupFree(1)") {
            EXPECT_GE(commits, 1);  // a group is given up only once it was used
        }
        commits += call == "commit";
        most = std::max(most, commits);
    }
    EXPECT_EQ(41, std::count(Fake().calls.begin(), Fake().calls.end(), "commit"));
    EXPECT_EQ(14, most);
    EXPECT_EQ(3, groups);  // 41 commits: 14 + 14 + 13
    EXPECT_EQ(0, Fake().unlockedGroupCalls);
}

TEST_F(MdnsServiceTest, FailuresAreMappedOnceAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        void (*script)(testing::FakeAvahi&);
        int expected;
        bool clientMade;
        bool pollStarted;
    };
    const Case cases[] = {
        {"no daemon at client creation",
         [](testing::FakeAvahi& f) { f.clientNewResult = AVAHI_ERR_NO_DAEMON; }, -8, false, false},
        {"access denied at client creation",
         [](testing::FakeAvahi& f) { f.clientNewResult = AVAHI_ERR_ACCESS_DENIED; }, -13, false,
         false},
        // -26 maps to -8 once; mapped again it would read as a collision (-11).
        {"group creation", [](testing::FakeAvahi& f) { f.groupNewResults = {AVAHI_ERR_NO_DAEMON}; },
         -8, true, false},
        {"invalid key", [](testing::FakeAvahi& f) { f.addResults = {AVAHI_ERR_INVALID_KEY}; }, -9,
         true, false},
        // -5 (no network) maps to -15; mapped again it would be -3.
        {"commit", [](testing::FakeAvahi& f) { f.commitResult = AVAHI_ERR_NO_NETWORK; }, -15, true,
         false},
        {"bad name", [](testing::FakeAvahi& f) { f.addResults = {AVAHI_ERR_INVALID_SERVICE_NAME}; },
         -3, true, false},
        {"poll start", [](testing::FakeAvahi& f) { f.pollStartResult = AVAHI_ERR_OS; }, -3, true,
         true},
        {"no alternative name",
         [](testing::FakeAvahi& f) {
             f.addResults = {AVAHI_ERR_COLLISION};
             f.alternativeFails = true;
         },
         -5, true, false},
        {"unreadable MAC", [](testing::FakeAvahi& f) { f.macResult = 1; }, -3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Reset();
        c.script(Fake());
        m_pService = reinterpret_cast<MdnsService*>(&m_pTxt);  // must be overwritten with null
        EXPECT_EQ(c.expected, Start());
        EXPECT_EQ(nullptr, m_pService);
        const Calls& calls = Fake().calls;
        if (c.clientMade) {
            // Released as the stop does: poll stopped before the client is freed, last.
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ("PollStop", calls[calls.size() - 2]);
            EXPECT_EQ("ClientFree", calls.back());
        } else {
            EXPECT_EQ(0, Count(calls, "ClientFree") + Count(calls, "GroupNew(0)"));
        }
        EXPECT_EQ(c.pollStarted ? 1 : 0, Count(calls, "PollStart"));
        EXPECT_EQ(0, Fake().unlockedGroupCalls);
        TxtListFree(&m_pTxt);
    }
    EXPECT_EQ(-6, MdnsServiceStart("n", "t", "d", 80, nullptr, nullptr));
    EXPECT_EQ(-6, MdnsServiceStart(nullptr, "t", "d", 80, nullptr, &m_pService));
}

TEST_F(MdnsServiceTest, CallbacksOnThePollThread) {
    ASSERT_EQ(0, Start("target-a"));

    // A collision after establishment: renamed and registered again, as the poll thread.
    std::size_t mark = Fake().Mark();
    Fake().FireGroup(AVAHI_ENTRY_GROUP_COLLISION);
    EXPECT_THAT(Fake().addedNames, ElementsAre("target-a", "target-a #2"));
    EXPECT_EQ(3, Count(Fake().CallsSince(mark), "Lock(1)"));
    // A failed alternative keeps the old name and registers nothing.
    Fake().alternativeFails = true;
    Fake().FireGroup(AVAHI_ENTRY_GROUP_COLLISION);
    Fake().FireGroup(AVAHI_ENTRY_GROUP_FAILURE);
    Fake().FireGroup(AVAHI_ENTRY_GROUP_ESTABLISHED);
    EXPECT_STREQ("target-a #2", m_pService->name);
    EXPECT_EQ(2u, Fake().addedNames.size());

    // The daemon's host name changes: withdrawn, then announced again once the client runs;
    // while still announced, running again adds nothing.
    mark = Fake().Mark();
    Fake().FireClient(AVAHI_CLIENT_S_COLLISION);
    Fake().FireClient(AVAHI_CLIENT_S_REGISTERING);
    EXPECT_THAT(Fake().CallsSince(mark), ElementsAre("reset", "reset"));
    Fake().FireClient(AVAHI_CLIENT_S_RUNNING);
    EXPECT_EQ(3u, Fake().addedNames.size());
    Fake().isEmptyDefault = 0;
    Fake().FireClient(AVAHI_CLIENT_S_RUNNING);
    EXPECT_EQ(3u, Fake().addedNames.size());
    EXPECT_EQ(0, Fake().unlockedGroupCalls);

    // While stopping, both callbacks return at once.
    Fake().isEmptyDefault = 1;
    m_pService->stopping = 1;
    mark = Fake().Mark();
    Fake().FireClient(AVAHI_CLIENT_S_COLLISION);
    Fake().FireClient(AVAHI_CLIENT_S_RUNNING);
    Fake().FireGroup(AVAHI_ENTRY_GROUP_COLLISION);
    EXPECT_TRUE(Fake().CallsSince(mark).empty());
    m_pService->stopping = 0;
}

TEST_F(MdnsServiceTest, AClientWaitingForTheDaemonRegistersOnceItRuns) {
    Fake().clientNewState = AVAHI_CLIENT_CONNECTING;
    ASSERT_EQ(0, Start());
    EXPECT_THAT(Fake().calls, ElementsAre("GetMAC", "ClientNew", "PollStart"));
    const std::size_t mark = Fake().Mark();
    Fake().FireClient(AVAHI_CLIENT_S_RUNNING);
    EXPECT_EQ("GroupNew(1)", Fake().CallsSince(mark).at(0));
    EXPECT_THAT(Fake().addedNames, ElementsAre("target-a qv_variable_iotolvane"));
    EXPECT_EQ(0, Fake().unlockedGroupCalls);
}

TEST_F(MdnsServiceTest, AFailedClientTakesItsGroupAlongAndItsReplacementRegistersAgain) {
    for (bool replacementRuns : {true, false}) {
        SCOPED_TRACE(replacementRuns ? "replacement runs" : "daemon stays away");
        testing::Reset();
        ASSERT_EQ(0, Start());
        Fake().FireClient(AVAHI_CLIENT_FAILURE);
        EXPECT_EQ(nullptr, m_pService->group);  // freed with the failed client
        Fake().FireClient(AVAHI_CLIENT_CONNECTING, testing::FakeReplacementClient());
        EXPECT_EQ(testing::FakeReplacementClient(), m_pService->client);
        if (replacementRuns) {
            Fake().FireClient(AVAHI_CLIENT_S_RUNNING, testing::FakeReplacementClient());
            EXPECT_EQ(testing::FakeReplacementClient(), Fake().lastGroupClient);
            EXPECT_EQ(2u, Fake().addedNames.size());
        }
        const std::size_t mark = Fake().Mark();
        Stop();
        // A group is freed only when the replacement made one.
        EXPECT_EQ(replacementRuns ? 1 : 0, Count(Fake().CallsSince(mark), "GroupFree(0)"));
        TxtListFree(&m_pTxt);
    }
}

TEST_F(MdnsServiceTest, StopRacesAPollThreadThatKeepsCallingBack) {
    // The fake poll thread reports "running" in a loop, each time taking the poll lock and
    // reading the record; the stop must clear the group under that lock and join the thread
    // before releasing anything (ThreadSanitizer and AddressSanitizer check the rest).
    for (int round = 0; round < 20; ++round) {
        testing::Reset();
        Fake().pollThreadFiresRunning = true;
        Fake().isEmptyDefault = 0;
        ASSERT_EQ(0, Start());
        Stop();
        EXPECT_TRUE(Fake().groupClearedBeforeFree);
    }
}

}  // namespace
}  // namespace qv::variable::remoteconfig
