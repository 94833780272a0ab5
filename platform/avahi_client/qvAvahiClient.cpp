// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The C entry points of libqvAvahiClient.so.14; no exception crosses them.
#include "platform/avahi_client/qvAvahiClient.h"

#include "platform/avahi_client/ThreadedPollClient.h"

#include <avahi-common/error.h>

#include <new>

// Gives each entry point C linkage and default visibility, so the shared object exports it
// whatever the default symbol visibility is.
#define QV_AVAHI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using qv::platform::avahi::ThreadedPollClient;

// Runs call on the process-wide instance, which is made on first use, and turns any exception into
// an Avahi error number, so C callers only ever get 0 or a negative code.
template <typename Call>
int Guarded(Call call) {
    try {
        return call(ThreadedPollClient::Instance());
    } catch (const std::bad_alloc&) {
        // For example, std::make_unique in NewGroup may throw this before any handle exists.
        return AVAHI_ERR_NO_MEMORY;
    } catch (...) {
        // Any other exception becomes the generic failure instead of unwinding into C code.
        return AVAHI_ERR_FAILURE;
    }
}

}  // namespace

QV_AVAHI_EXPORT int AvahiClientNew(AvahiClientCallback callback, void* userdata,
                                   AvahiClient** client) {
    return Guarded([&](ThreadedPollClient& w) { return w.NewClient(callback, userdata, client); });
}

QV_AVAHI_EXPORT int AvahiClientFree(void) {
    return Guarded([](ThreadedPollClient& w) { return w.FreeClient(); });
}

QV_AVAHI_EXPORT int AvahiEntryGroupNew(AvahiClient* client, AvahiEntryGroupCallback callback,
                                       void* userdata, int inPollThread, AvahiEntryGroup** group) {
    return Guarded([&](ThreadedPollClient& w) {
        // Any nonzero inPollThread, not only 1, counts as a call from a callback on the poll
        // thread.
        return w.NewGroup(client, callback, userdata, inPollThread != 0, group);
    });
}

QV_AVAHI_EXPORT int AvahiEntryGroupFree(AvahiEntryGroup* group, int inPollThread) {
    return Guarded([&](ThreadedPollClient& w) { return w.FreeGroup(group, inPollThread != 0); });
}

QV_AVAHI_EXPORT int AvahiThreadedPollStart(void) {
    return Guarded([](ThreadedPollClient& w) { return w.Start(); });
}

QV_AVAHI_EXPORT int AvahiThreadedPollStop(void) {
    return Guarded([](ThreadedPollClient& w) { return w.Stop(); });
}

// With a nonzero flag this returns 0 even before any poll exists, since Lock then skips the poll.
QV_AVAHI_EXPORT int AvahiThreadedPollLock(int inPollThread) {
    return Guarded([&](ThreadedPollClient& w) { return w.Lock(inPollThread != 0); });
}

QV_AVAHI_EXPORT int AvahiThreadedPollUnlock(int inPollThread) {
    return Guarded([&](ThreadedPollClient& w) { return w.Unlock(inPollThread != 0); });
}
