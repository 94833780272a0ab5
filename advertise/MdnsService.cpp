// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/MdnsService.h"

#include "advertise/MdnsError.h"
#include "advertise/TxtList.h"
#include "platform/avahi_client/qvAvahiClient.h"
#include "qv/zil/Utf8Repair.h"
#include "qv/zil/osdep/LogEvent.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <new>

namespace qv::variable::remoteconfig {

namespace {

using Level = qv::zil::osdep::SystemLog::Level;
using qv::zil::osdep::LogEvent;

// The system-log lines of the announcement's changes of state (one a minute of each kind).
struct AnnouncementLines {
    LogEvent announced{Level::kInfo};
    LogEvent renamed{Level::kNotice};
    LogEvent waiting{Level::kWarning};
    LogEvent lost{Level::kWarning};
    LogEvent back{Level::kNotice};
};

AnnouncementLines& Lines() {
    static AnnouncementLines lines;
    return lines;
}

// Replaces the record's name by Avahi's alternative; false (name kept) when out of memory.
bool TakeAlternativeName(MdnsService* service) {
    char* alternative = avahi_alternative_service_name(service->name);
    if (alternative == nullptr) {
        return false;
    }
    Lines().renamed.Report("announcement: the name \"%s\" is taken on the network; now \"%s\"",
                           service->name, alternative);
    avahi_free(service->name);
    service->name = alternative;
    return true;
}

// One Avahi call under the poll lock, unlocked on the way out.
template <typename Call>
int Locked(int inPollThread, Call call) {
    AvahiThreadedPollLock(inPollThread);
    int result = call();
    AvahiThreadedPollUnlock(inPollThread);
    return result;
}

// An avahi_strdup'ed copy of text made valid for D-Bus (libdbus aborts the process on a
// string that is not UTF-8); null when out of memory.
char* RepairedCopy(const char* text) {
    try {
        return avahi_strdup(qv::zil::Utf8Repair::Repair(text).c_str());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ReleaseRecord(MdnsService* service) {
    avahi_free(service->name);
    avahi_free(service->type);
    avahi_free(service->domain);
    avahi_string_list_free(service->txt);
    delete service;
}

}  // namespace

int MdnsServiceRegister(MdnsService* service, int inPollThread) {
    for (;;) {
        if (service->group != nullptr && service->groupCommits >= kMaxCommitsPerGroup) {
            // Avahi never forgets how often a group was committed and from the 15th commit
            // on holds each one back by 20 s: in a storm of equal names a target losing
            // name after name waited 20 s per name. Up to then it keeps one group's commits
            // a second apart, within the conflict rate mDNS allows (15 in 10 s), so a new
            // group every 14 commits keeps that spacing without the penalty.
            AvahiEntryGroup* old = service->group;
            service->group = nullptr;  // a late callback of the old group is ignored
            AvahiEntryGroupFree(old, inPollThread);
        }
        if (service->group == nullptr) {
            int made = AvahiEntryGroupNew(service->client, &MdnsGroupCallback, service,
                                          inPollThread, &service->group);
            if (made != AVAHI_OK) {
                return MdnsErrorFromAvahi(made);
            }
            service->groupCommits = 0;
        }
        int empty =
            Locked(inPollThread, [&] { return avahi_entry_group_is_empty(service->group); });
        if (empty == 0) {
            return kMdnsOk;  // already announced
        }
        int added = Locked(inPollThread, [&] {
            return avahi_entry_group_add_service_strlst(
                service->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                service->name, service->type, service->domain, nullptr, service->port,
                service->txt);
        });
        if (added == AVAHI_OK) {
            int committed =
                Locked(inPollThread, [&] { return avahi_entry_group_commit(service->group); });
            ++service->groupCommits;
            return MdnsErrorFromAvahi(committed);
        }
        if (added != AVAHI_ERR_COLLISION) {
            return MdnsErrorFromAvahi(added);
        }
        if (!TakeAlternativeName(service)) {
            return kMdnsNoMemory;
        }
        Locked(inPollThread, [&] { return avahi_entry_group_reset(service->group); });
    }
}

void MdnsClientCallback(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* service = static_cast<MdnsService*>(userdata);
    if (service == nullptr || service->stopping.load() != 0) {
        return;
    }
    // The wrapper replaces a client that failed: its states come with the new handle.
    service->client = client;
    service->clientState.store(state);
    switch (state) {
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_S_COLLISION:
            // The daemon's host name is changing: withdraw until it runs again.
            if (service->group != nullptr) {
                avahi_entry_group_reset(service->group);
            }
            break;
        case AVAHI_CLIENT_S_RUNNING:
            // Running (again, or for the first time after the daemon appeared): announce
            // what is not announced; nothing happens when the group still holds the service.
            // Before the poll thread runs, the start registers itself.
            if (service->daemonLost) {
                service->daemonLost = false;
                Lines().back.Report("announcement: avahi-daemon is back; announcing again");
            }
            if (service->polling.load() != 0) {
                MdnsServiceRegister(service, 1);
            }
            break;
        case AVAHI_CLIENT_FAILURE:
            // The daemon or the bus went away. The client's groups go with it: forget ours
            // (the wrapper frees it) and register anew once a client runs again.
            Lines().lost.Report(
                "announcement: lost avahi-daemon (%s); announcing again once it is "
                "back",
                avahi_strerror(avahi_client_errno(client)));
            service->daemonLost = true;
            service->group = nullptr;
            break;
        default:  // AVAHI_CLIENT_CONNECTING: waiting for the daemon
            if (!service->daemonLost) {
                Lines().waiting.Report(
                    "announcement: avahi-daemon is not running; announcing once it starts");
            }
            break;
    }
}

void MdnsGroupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
    auto* service = static_cast<MdnsService*>(userdata);
    if (service == nullptr || service->stopping.load() != 0 || group != service->group) {
        return;  // stopping, or a group already given up
    }
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        Lines().announced.Report("announced \"%s\" as %s in %s, port %u", service->name,
                                 service->type, service->domain, unsigned(service->port));
    } else if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // Another host took the name after it was established: rename and register again.
        if (TakeAlternativeName(service)) {
            MdnsServiceRegister(service, 1);
        }
    }
    // AVAHI_ENTRY_GROUP_FAILURE and the other states need nothing.
}

void MdnsServiceStop(MdnsService* service) {
    if (service == nullptr) {
        return;
    }
    service->stopping.store(1);
    AvahiThreadedPollLock(0);
    AvahiEntryGroup* group = service->group;
    service->group = nullptr;
    AvahiThreadedPollUnlock(0);
    if (group != nullptr) {
        AvahiEntryGroupFree(group, 0);
    }
    AvahiThreadedPollStop();
    AvahiClientFree();
    ReleaseRecord(service);
}

int MdnsServiceStart(const char* name, const char* type, const char* domain, std::uint16_t port,
                     AvahiStringList** txt, MdnsService** service) {
    if (service == nullptr || name == nullptr || type == nullptr || domain == nullptr) {
        return kMdnsInvalidArgument;
    }
    *service = nullptr;
    int mac = TxtAddDefaultMac(txt);
    if (mac != kMdnsOk) {
        return mac;
    }

    auto* record = new (std::nothrow) MdnsService();
    if (record == nullptr) {
        return kMdnsNoMemory;
    }
    record->name = RepairedCopy(name);
    record->type = RepairedCopy(type);
    record->domain = RepairedCopy(domain);
    record->port = port;
    if (txt != nullptr && *txt != nullptr) {
        record->txt = avahi_string_list_copy(*txt);
    }
    if (record->name == nullptr || record->type == nullptr || record->domain == nullptr ||
        (txt != nullptr && *txt != nullptr && record->txt == nullptr)) {
        ReleaseRecord(record);
        return kMdnsNoMemory;
    }

    int made = AvahiClientNew(&MdnsClientCallback, record, &record->client);
    if (made != AVAHI_OK) {
        ReleaseRecord(record);
        return MdnsErrorFromAvahi(made);
    }
    // Registered on this thread before the poll thread starts, unless the client is still
    // waiting for the daemon (or the bus): then the client callback registers once it runs.
    const int state = record->clientState.load();
    if (record->client != nullptr && state != -1 && state != AVAHI_CLIENT_CONNECTING &&
        state != AVAHI_CLIENT_FAILURE) {
        int registered = MdnsServiceRegister(record, 0);
        if (registered != kMdnsOk) {
            MdnsServiceStop(record);
            return registered;
        }
    }
    record->polling.store(1);
    int started = AvahiThreadedPollStart();
    if (started != AVAHI_OK) {
        MdnsServiceStop(record);
        return MdnsErrorFromAvahi(started);
    }
    *service = record;
    return kMdnsOk;
}

}  // namespace qv::variable::remoteconfig
