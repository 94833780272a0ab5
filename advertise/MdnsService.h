// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The mDNS publisher: one DNS-SD service announced through the platform's Avahi wrapper
// (libqvAvahiClient.so.14), renamed with Avahi's alternative name on every collision and
// withdrawn by MdnsServiceStop.
//
// Threads: MdnsServiceStart and MdnsServiceStop run on one controlling thread; the two
// callbacks run on the wrapper's poll thread with the poll lock held. Entry-group calls off
// the poll thread are bracketed by the poll lock. The wrapper has one client per process, so
// one service is announced at a time.
//
// Failure: results are 0 or a negative publisher code (MdnsError.h); a failed start leaves
// nothing behind and the caller's pointer null. The announced name, a rename after a
// collision, a daemon that is absent, lost or back are written to the system log.
#pragma once

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/strlst.h>

#include <atomic>
#include <cstdint>

namespace qv::variable::remoteconfig {

// The record of one announced service, owned by the publisher.
struct MdnsService {
    AvahiEntryGroup* group = nullptr;  // null until the first registration; cleared by the stop
    AvahiClient* client = nullptr;
    char* name = nullptr;  // avahi_strdup'ed; replaced by the alternative name on collisions
    char* type = nullptr;
    char* domain = nullptr;
    std::uint16_t port = 0;
    AvahiStringList* txt = nullptr;    // owned copy; may be null
    std::atomic<int> stopping{0};      // set first by the stop; callbacks then do nothing
    std::atomic<int> clientState{-1};  // the client's last reported state; -1 before any
    std::atomic<int> polling{0};       // set by the start before the poll thread runs; from then
                                       // on the client callback registers when the client runs
    bool daemonLost = false;           // the client failed; read and set by the client callback
    int groupCommits = 0;              // commits on the current group (kMaxCommitsPerGroup)
};

// Commits made on one entry group before the registration replaces it with a new one:
// Avahi holds every commit of a group from its 15th on back by 20 s, for good.
constexpr int kMaxCommitsPerGroup = 14;

// Adds the default MAC to *txt (TxtAddDefaultMac; its failure is returned at once), then
// makes the client, registers the service (later, once the client runs, while the daemon is
// absent) and starts the poll thread. On success *service
// holds the new record and the result is 0; otherwise *service is null. A null name, type,
// domain or service gives kMdnsInvalidArgument. Name, type and domain are kept as valid
// UTF-8 (Utf8Repair); TXT strings travel as byte arrays and are kept byte for byte.
int MdnsServiceStart(const char* name, const char* type, const char* domain, std::uint16_t port,
                     AvahiStringList** txt, MdnsService** service);

// Withdraws the service, stops the poll thread and releases the record. Null is ignored.
void MdnsServiceStop(MdnsService* service);

// The registration loop: makes the group if there is none (or a new one in place of a group
// committed kMaxCommitsPerGroup times), returns 0 at once if the group already holds
// entries, else adds the service and commits, taking the alternative name and trying again
// after each collision. inPollThread is 1 when called from a callback. Returns
// 0 or a publisher code (every Avahi error is mapped here, exactly once).
int MdnsServiceRegister(MdnsService* service, int inPollThread);

// The client and entry-group callbacks, given the record as user data.
void MdnsClientCallback(AvahiClient* client, AvahiClientState state, void* userdata);
void MdnsGroupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata);

}  // namespace qv::variable::remoteconfig
