// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/testing/FakeAvahi.h"

#include "advertise/MdnsService.h"

#include "platform/avahi_client/qvAvahiClient.h"
#include "platform/targetcfg/targetcfg.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qv::variable::remoteconfig::testing {

namespace {

// Only the addresses of these matter: each gives a distinct non-null handle that the fake compares
// against.
char g_clientHandle;
char g_replacementClientHandle;
char g_groupHandle;
// Built at static initialisation so Fake() works even before the first Reset().
std::unique_ptr<FakeAvahi> g_fake = std::make_unique<FakeAvahi>();

// Hands out scripted results in order: with a queue of {-1}, the first call gets -1 and every
// later one gets the fallback.
int Next(std::deque<int>& queue, int fallback) {
    if (queue.empty()) {
        return fallback;
    }
    int value = queue.front();
    queue.pop_front();
    return value;
}

// An entry-group call: logged, and counted as a fault when made off the poll thread
// without the poll lock.
void GroupCall(const std::string& name) {
    FakeAvahi& f = Fake();
    std::lock_guard<std::recursive_mutex> lock(f.stateMutex);
    f.Log(name);
    // A call counts as unlocked only when no fired callback is running (those play the poll
    // thread) and no Lock is held; both are read under stateMutex.
    if (f.callbackDepth.load() == 0 && f.lockDepth == 0) {
        ++f.unlockedGroupCalls;
    }
}

}  // namespace

FakeAvahi& Fake() { return *g_fake; }

void Reset() {
    // The poll thread keeps a raw pointer to the fake, so it is stopped and joined before the
    // object is replaced.
    if (g_fake->pollThread.joinable()) {
        g_fake->pollQuit = true;
        g_fake->pollThread.join();
    }
    // A fresh object restores the script defaults and drops logs, counters and registered
    // callbacks.
    g_fake = std::make_unique<FakeAvahi>();
}

AvahiClient* FakeClient() { return reinterpret_cast<AvahiClient*>(&g_clientHandle); }
AvahiClient* FakeReplacementClient() {
    return reinterpret_cast<AvahiClient*>(&g_replacementClientHandle);
}
AvahiEntryGroup* FakeGroup() { return reinterpret_cast<AvahiEntryGroup*>(&g_groupHandle); }

void FakeAvahi::Log(const std::string& call) {
    std::lock_guard<std::recursive_mutex> lock(stateMutex);
    calls.push_back(call);
}

std::size_t FakeAvahi::Mark() {
    std::lock_guard<std::recursive_mutex> lock(stateMutex);
    return calls.size();
}

std::vector<std::string> FakeAvahi::CallsSince(std::size_t mark) {
    std::lock_guard<std::recursive_mutex> lock(stateMutex);
    // mark must come from Mark() on the current fake; the result holds only calls logged after it.
    return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(mark), calls.end());
}

void FakeAvahi::FireClient(AvahiClientState state, AvahiClient* client) {
    // Holding pollMutex makes a fired callback wait for a test-side Lock(0) and the reverse, and
    // callbackDepth tells GroupCall that calls made now are on the poll thread.
    std::lock_guard<std::mutex> poll(pollMutex);
    ++callbackDepth;
    // A null client means the original FakeClient(); tests pass FakeReplacementClient() to model a
    // replaced client.
    clientCallback(client != nullptr ? client : FakeClient(), state, clientUserdata);
    --callbackDepth;
}

void FakeAvahi::FireGroup(AvahiEntryGroupState state) {
    std::lock_guard<std::mutex> poll(pollMutex);
    ++callbackDepth;
    groupCallback(FakeGroup(), state, groupUserdata);
    --callbackDepth;
}

// The functions the publisher calls, with C linkage as in the libraries they stand in for.
// ---- libqvAvahiClient.so.14

extern "C" int AvahiClientNew(AvahiClientCallback callback, void* userdata, AvahiClient** client) {
    FakeAvahi& f = Fake();
    f.Log("ClientNew");
    // A scripted failure returns before the callback is stored or *client is set.
    if (f.clientNewResult != 0) {
        return f.clientNewResult;
    }
    f.clientCallback = callback;
    f.clientUserdata = userdata;
    *client = FakeClient();
    // Like Avahi, report the first state before returning.
    ++f.callbackDepth;
    // The first state is reported with callbackDepth raised but without pollMutex, so group calls
    // made inside it count as poll-thread calls.
    callback(FakeClient(), f.clientNewState, userdata);
    --f.callbackDepth;
    return 0;
}

extern "C" int AvahiClientFree(void) {
    Fake().Log("ClientFree");
    return 0;
}

extern "C" int AvahiEntryGroupNew(AvahiClient* client, AvahiEntryGroupCallback callback,
                                  void* userdata, int inPollThread, AvahiEntryGroup** group) {
    FakeAvahi& f = Fake();
    std::lock_guard<std::recursive_mutex> lock(f.stateMutex);
    // The inPollThread argument is logged, e.g. "GroupNew(1)", so tests can check which form was
    // used.
    f.Log("GroupNew(" + std::to_string(inPollThread) + ")");
    int result = Next(f.groupNewResults, 0);
    // A scripted failure wins; otherwise a client other than the two fake handles gives
    // AVAHI_ERR_INVALID_OBJECT and leaves the stored callback untouched.
    if (result != 0 || (client != FakeClient() && client != FakeReplacementClient())) {
        return result != 0 ? result : AVAHI_ERR_INVALID_OBJECT;
    }
    f.lastGroupClient = client;
    f.groupCallback = callback;
    f.groupUserdata = userdata;
    *group = FakeGroup();
    return 0;
}

extern "C" int AvahiEntryGroupFree(AvahiEntryGroup* group, int inPollThread) {
    FakeAvahi& f = Fake();
    {
        std::lock_guard<std::recursive_mutex> lock(f.stateMutex);
        f.Log("GroupFree(" + std::to_string(inPollThread) + ")");
        // The record (the group's user data) must no longer point at the group.
        auto* record = static_cast<const MdnsService*>(f.groupUserdata);
        // True only when the record held as user data already has a null group and stopping equal
        // to 1 at the moment of the free.
        f.groupClearedBeforeFree = group == FakeGroup() && record != nullptr &&
                                   record->group == nullptr && record->stopping.load() == 1;
    }
    // A state change that was already on its way arrives while the group goes (off the poll
    // thread only: on it, no other callback runs meanwhile).
    if (f.groupCallback != nullptr && inPollThread == 0) {
        f.FireGroup(AVAHI_ENTRY_GROUP_COLLISION);
    }
    return 0;
}

extern "C" int AvahiThreadedPollStart(void) {
    FakeAvahi& f = Fake();
    f.Log("PollStart");
    if (f.pollStartResult != 0) {
        return f.pollStartResult;
    }
    // Without this flag no thread starts, and tests fire callbacks by hand.
    if (f.pollThreadFiresRunning) {
        f.pollQuit = false;
        FakeAvahi* fake = &f;
        f.pollThread = std::thread([fake] {
            while (!fake->pollQuit.load()) {
                // Each round takes pollMutex, so the test thread's Lock(0) interleaves with these
                // callbacks.
                fake->FireClient(AVAHI_CLIENT_S_RUNNING);
                std::this_thread::yield();
            }
        });
    }
    return 0;
}

extern "C" int AvahiThreadedPollStop(void) {
    FakeAvahi& f = Fake();
    f.Log("PollStop");
    // With no thread running, Stop only logs, so a second Stop is harmless.
    if (f.pollThread.joinable()) {
        f.pollQuit = true;
        f.pollThread.join();
    }
    return 0;
}

extern "C" int AvahiThreadedPollLock(int inPollThread) {
    FakeAvahi& f = Fake();
    f.Log("Lock(" + std::to_string(inPollThread) + ")");
    // Only calls made off the poll thread take pollMutex; on the poll thread FireClient or
    // FireGroup already holds it, and only the depth is counted.
    if (inPollThread == 0) {
        f.pollMutex.lock();
    }
    std::lock_guard<std::recursive_mutex> lock(f.stateMutex);
    ++f.lockDepth;
    return 0;
}

extern "C" int AvahiThreadedPollUnlock(int inPollThread) {
    FakeAvahi& f = Fake();
    f.Log("Unlock(" + std::to_string(inPollThread) + ")");
    {
        std::lock_guard<std::recursive_mutex> lock(f.stateMutex);
        // The depth drops before pollMutex is released, the reverse of Lock's order.
        --f.lockDepth;
    }
    if (inPollThread == 0) {
        f.pollMutex.unlock();
    }
    return 0;
}

// ---- libqvtargetcfg.so.1

extern "C" int targetcfgGetDefaultMACAddress(unsigned char* buffer, unsigned int length) {
    FakeAvahi& f = Fake();
    f.Log("GetMAC");
    // Only a 6-byte buffer is accepted; a scripted nonzero result is returned as is, otherwise a
    // wrong length gives -1, and the buffer is untouched either way.
    if (f.macResult != 0 || length != 6) {
        return f.macResult != 0 ? f.macResult : -1;
    }
    std::memcpy(buffer, f.mac, 6);
    return 0;
}

// ---- libavahi-client / libavahi-common calls the publisher makes on its group and client

extern "C" int avahi_entry_group_is_empty(AvahiEntryGroup*) {
    std::lock_guard<std::recursive_mutex> lock(Fake().stateMutex);
    GroupCall("is_empty");
    // Takes the queued answers first, then isEmptyDefault, which is 1 (empty) unless a test
    // changes it.
    return Next(Fake().isEmptyResults, Fake().isEmptyDefault);
}

extern "C" int avahi_entry_group_add_service_strlst(AvahiEntryGroup* group, AvahiIfIndex interface,
                                                    AvahiProtocol protocol, AvahiPublishFlags flags,
                                                    const char* name, const char* type,
                                                    const char* domain, const char* host,
                                                    uint16_t port, AvahiStringList* txt) {
    GroupCall("add");
    FakeAvahi& f = Fake();
    std::lock_guard<std::recursive_mutex> lock(f.stateMutex);
    f.addedNames.push_back(name);
    f.lastType = type;
    f.lastDomain = domain;
    f.lastPort = port;
    f.lastAddArgumentsAsExpected = group == FakeGroup() && interface == AVAHI_IF_UNSPEC &&
                                   protocol == AVAHI_PROTO_UNSPEC && flags == 0 && host == nullptr;
    f.lastTxt.clear();
    // The TXT strings are copied by length, head first, so the most recently added pair comes
    // first and binary values stay intact.
    for (AvahiStringList* item = txt; item != nullptr; item = avahi_string_list_get_next(item)) {
        f.lastTxt.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(item)),
                               avahi_string_list_get_size(item));
    }
    // Recorded arguments are kept even when a scripted failure is returned.
    return Next(f.addResults, 0);
}

extern "C" int avahi_entry_group_commit(AvahiEntryGroup*) {
    GroupCall("commit");
    // A single result, not a queue: every commit returns the same value until a test changes it.
    return Fake().commitResult;
}

extern "C" int avahi_entry_group_reset(AvahiEntryGroup*) {
    GroupCall("reset");
    return 0;
}

// Every client, including FakeClient(), reports AVAHI_ERR_DISCONNECTED.
extern "C" int avahi_client_errno(AvahiClient*) { return AVAHI_ERR_DISCONNECTED; }

// Avahi's rule in short: "name" -> "name #2" -> "name #3" ...
extern "C" char* avahi_alternative_service_name(const char* name) {
    FakeAvahi& f = Fake();
    f.Log("alternative");
    if (f.alternativeFails) {
        return nullptr;
    }
    std::string text(name);
    // "svc" has no " #" and becomes "svc #2"; for "svc #2" atoi reads 2, the suffix is cut off and
    // the result is "svc #3".
    std::size_t hash = text.rfind(" #");
    int next = 2;
    if (hash != std::string::npos) {
        next = std::atoi(text.c_str() + hash + 2) + 1;
        text.erase(hash);
    }
    // The copy is made with avahi_strdup, so the caller releases it with Avahi's allocator.
    return avahi_strdup((text + " #" + std::to_string(next)).c_str());
}

}  // namespace qv::variable::remoteconfig::testing
