// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The states of the calls need only the poll; the callbacks need whatever Avahi daemon the
// process can reach. Without one, that test skips, unless QV_REQUIRE_AVAHI_DAEMON is set
// (the end-to-end script sets it inside its namespace, where it has started a daemon).
#include "platform/avahi_client/qvAvahiClient.h"

#include <avahi-common/error.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Without a client every call fails cleanly; then one client per process, whose poll starts
// and stops once, and which refuses a client and a group that are not its own.
TEST(AvahiClientWrapper, OneClientAndTheStatesOfItsPoll) {
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiClientFree());
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiThreadedPollStart());
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiThreadedPollStop());
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiThreadedPollLock(0));
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiThreadedPollUnlock(0));
    EXPECT_EQ(0, AvahiThreadedPollLock(1));
    EXPECT_EQ(0, AvahiThreadedPollUnlock(1));
    AvahiEntryGroup* group = nullptr;
    EXPECT_EQ(AVAHI_ERR_INVALID_ARGUMENT, AvahiEntryGroupNew(nullptr, nullptr, nullptr, 0, &group));
    EXPECT_EQ(AVAHI_ERR_INVALID_ARGUMENT, AvahiEntryGroupFree(nullptr, 0));
    EXPECT_EQ(AVAHI_ERR_INVALID_ARGUMENT, AvahiClientNew(nullptr, nullptr, nullptr));

    // With or without a daemon (the client then waits for one).
    AvahiClient* client = nullptr;
    ASSERT_EQ(0, AvahiClientNew(nullptr, nullptr, &client));
    AvahiClient* second = nullptr;
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiClientNew(nullptr, nullptr, &second));
    EXPECT_EQ(nullptr, second);
    auto* foreignClient = reinterpret_cast<AvahiClient*>(&second);
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiEntryGroupNew(foreignClient, nullptr, nullptr, 0, &group));
    auto* foreignGroup = reinterpret_cast<AvahiEntryGroup*>(&second);
    EXPECT_EQ(AVAHI_ERR_INVALID_OBJECT, AvahiEntryGroupFree(foreignGroup, 0));
    EXPECT_EQ(0, AvahiThreadedPollStart());
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiThreadedPollStart());
    EXPECT_EQ(0, AvahiThreadedPollLock(0));
    EXPECT_EQ(0, AvahiThreadedPollUnlock(0));
    EXPECT_EQ(0, AvahiThreadedPollStop());
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiThreadedPollStop());
    EXPECT_EQ(0, AvahiClientFree());
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiClientFree());
}

// What the callbacks saw. A group callback on the poll thread takes the lock and makes a
// group (Avahi's own lock would abort or deadlock there; ours must do neither).
struct Observed {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    AvahiClientState lastClientState = AVAHI_CLIENT_FAILURE;
    AvahiClient** clientSlot = nullptr;
    AvahiEntryGroup** groupSlot = nullptr;
    bool slotsFilledBeforeCallbacks = true;
    bool established = false;
    std::thread::id groupThread;
    int nestedResults = 1;  // of the lock, the new group and the unlock
    AvahiEntryGroup* nestedGroup = nullptr;
};

void OnClient(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* o = static_cast<Observed*>(userdata);
    std::lock_guard<std::mutex> lock(o->mutex);
    o->slotsFilledBeforeCallbacks &= o->calls++ != 0 || *o->clientSlot == client;
    o->lastClientState = state;
}

void OnGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
    auto* o = static_cast<Observed*>(userdata);
    std::lock_guard<std::mutex> lock(o->mutex);
    ++o->calls;
    o->slotsFilledBeforeCallbacks &= o->groupSlot == nullptr || *o->groupSlot == group;
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED && !o->established) {
        o->established = true;
        o->groupThread = std::this_thread::get_id();
        o->nestedResults = AvahiThreadedPollLock(1) +
                           AvahiEntryGroupNew(avahi_entry_group_get_client(group), nullptr, nullptr,
                                              1, &o->nestedGroup) +
                           AvahiThreadedPollUnlock(1);
    }
    o->changed.notify_all();
}

TEST(AvahiClientWrapper, CallbacksOnThePollThreadAgainstADaemon) {
    Observed o;
    AvahiClient* client = nullptr;
    o.clientSlot = &client;
    ASSERT_EQ(0, AvahiClientNew(&OnClient, &o, &client));
    bool waiting = client == nullptr;
    if (!waiting) {
        std::lock_guard<std::mutex> lock(o.mutex);
        waiting = o.lastClientState == AVAHI_CLIENT_CONNECTING;
    }
    if (waiting) {
        EXPECT_EQ(0, AvahiClientFree());
        ASSERT_FALSE(std::getenv("QV_REQUIRE_AVAHI_DAEMON"))
            << "the client waits for a daemon that runs";
        GTEST_SKIP() << "no Avahi daemon reachable";
    }
    {
        std::lock_guard<std::mutex> lock(o.mutex);
        EXPECT_GE(o.calls, 1);  // the first state arrives inside avahi_client_new
    }
    AvahiEntryGroup* group = nullptr;
    o.groupSlot = &group;
    ASSERT_EQ(0, AvahiEntryGroupNew(client, &OnGroup, &o, 0, &group));
    ASSERT_NE(nullptr, group);
    ASSERT_EQ(0, AvahiThreadedPollLock(0));
    int added = avahi_entry_group_add_service(
        group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), "wrapper test service",
        "_qv-wrapper-test._tcp", nullptr, nullptr, 4242, nullptr);
    int committed = added == 0 ? avahi_entry_group_commit(group) : added;
    ASSERT_EQ(0, AvahiThreadedPollUnlock(0));
    ASSERT_EQ(0, committed) << avahi_strerror(committed);

    ASSERT_EQ(0, AvahiThreadedPollStart());
    {
        std::unique_lock<std::mutex> lock(o.mutex);
        ASSERT_TRUE(
            o.changed.wait_for(lock, std::chrono::seconds(20), [&] { return o.established; }));
        EXPECT_NE(std::this_thread::get_id(), o.groupThread);
        EXPECT_TRUE(o.slotsFilledBeforeCallbacks);
        EXPECT_EQ(0, o.nestedResults);
        EXPECT_NE(nullptr, o.nestedGroup);
    }
    // The controlling thread can still take the lock once the callback is done.
    ASSERT_EQ(0, AvahiThreadedPollLock(0));
    EXPECT_GE(avahi_entry_group_is_empty(o.nestedGroup), 0);
    ASSERT_EQ(0, AvahiThreadedPollUnlock(0));
    EXPECT_EQ(0, AvahiEntryGroupFree(o.nestedGroup, 0));
    EXPECT_EQ(AVAHI_ERR_INVALID_OBJECT, AvahiEntryGroupFree(o.nestedGroup, 0));

    ASSERT_EQ(0, AvahiThreadedPollStop());
    int callsAtStop;
    {
        std::lock_guard<std::mutex> lock(o.mutex);
        callsAtStop = o.calls;
    }
    // With the poll stopped, withdrawing the group reports nothing through a callback.
    EXPECT_EQ(0, AvahiEntryGroupFree(group, 0));
    EXPECT_EQ(0, AvahiClientFree());
    {
        std::lock_guard<std::mutex> lock(o.mutex);
        EXPECT_EQ(callsAtStop, o.calls);
    }

    // A new client after the old one is gone, freed while its poll still runs.
    ASSERT_EQ(0, AvahiClientNew(&OnClient, &o, &client));
    ASSERT_EQ(0, AvahiThreadedPollStart());
    EXPECT_EQ(0, AvahiClientFree());
    EXPECT_EQ(AVAHI_ERR_BAD_STATE, AvahiThreadedPollStop());
}

}  // namespace
