// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/discover/Discoverer.h"

#include <avahi-common/error.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace qv::tools::discover {

Discoverer::~Discoverer() {
    // Freeing the client frees its browser and resolvers.
    if (m_pClient != nullptr) {
        avahi_client_free(m_pClient);
    }
    if (m_pPoll != nullptr) {
        avahi_simple_poll_free(m_pPoll);
    }
}

void Discoverer::Fail(const std::string& why) {
    if (!m_bFailed) {
        m_bFailed = true;
        m_error = why;
    }
    avahi_simple_poll_quit(m_pPoll);
}

void Discoverer::QuitWhenDone() {
    if (m_bAllForNow && m_nPending == 0) {
        avahi_simple_poll_quit(m_pPoll);
    }
}

bool Discoverer::Run(const char* type, const char* domain, unsigned int timeoutMs) {
    m_pPoll = avahi_simple_poll_new();
    if (m_pPoll == nullptr) {
        m_error = "out of memory";
        return false;
    }
    int error = 0;
    // Without AVAHI_CLIENT_NO_FAIL the client fails for good when the daemon or the bus goes
    // away; its browser and resolvers get no event for that, only this client callback.
    m_pClient = avahi_client_new(avahi_simple_poll_get(m_pPoll), AvahiClientFlags(0),
                                 &Discoverer::OnClientState, this, &error);
    if (m_pClient == nullptr) {
        m_error = std::string("cannot reach the Avahi daemon: ") + avahi_strerror(error);
        return false;
    }
    m_pBrowser =
        avahi_service_browser_new(m_pClient, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type, domain,
                                  AvahiLookupFlags(0), &Discoverer::OnBrowse, this);
    if (m_pBrowser == nullptr) {
        m_error = std::string("cannot browse: ") + avahi_strerror(avahi_client_errno(m_pClient));
        return false;
    }
    // The time limit is kept by this loop on the monotonic clock, not by a timeout of the
    // poll: that one takes a deadline on the wall clock, which a step of the clock moves, in
    // a struct timeval of the Avahi library's layout (32-bit time on 32-bit Debian, unlike
    // ours).
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int rc = 0;
    while (rc == 0) {
        const int64_t leftMs =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (leftMs <= 0) {
            Fail("timed out before the browse was complete");
            m_bTimedOut = true;
            break;
        }
        rc = avahi_simple_poll_iterate(m_pPoll, int(std::min<int64_t>(leftMs, INT_MAX)));
    }
    if (rc < 0 && !m_bFailed) {
        m_error = "the event loop failed";
        return false;
    }
    return !m_bFailed;
}

void Discoverer::OnClientState(AvahiClient* client, AvahiClientState state, void* self) {
    if (state == AVAHI_CLIENT_FAILURE) {
        static_cast<Discoverer*>(self)->Fail(
            std::string("the Avahi daemon went away during the browse: ") +
            avahi_strerror(avahi_client_errno(client)));
    }
}

void Discoverer::OnBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiBrowserEvent event, const char* name, const char* type,
                          const char* domain, AvahiLookupResultFlags, void* self) {
    auto* d = static_cast<Discoverer*>(self);
    switch (event) {
        case AVAHI_BROWSER_NEW:
            // The address in the protocol the service was seen on: Avahi also publishes a
            // host's link-local IPv6 address over IPv4, and resolved for any protocol the
            // same target came out with either address, the IPv6 one without its interface.
            if (avahi_service_resolver_new(d->m_pClient, interface, protocol, name, type, domain,
                                           protocol, AvahiLookupFlags(0), &Discoverer::OnResolved,
                                           d) != nullptr) {
                ++d->m_nPending;
            }
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
            d->m_bAllForNow = true;
            d->QuitWhenDone();
            break;
        case AVAHI_BROWSER_FAILURE:
            d->Fail(std::string("browse failed: ") +
                    avahi_strerror(avahi_client_errno(d->m_pClient)));
            break;
        default:  // REMOVE, CACHE_EXHAUSTED
            break;
    }
}

void Discoverer::OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                            AvahiResolverEvent event, const char* name, const char*, const char*,
                            const char* host, const AvahiAddress* address, uint16_t port,
                            AvahiStringList* txt, AvahiLookupResultFlags, void* self) {
    auto* d = static_cast<Discoverer*>(self);
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, address);
        Target target;
        target.name = name;
        target.host = host != nullptr ? host : "-";
        target.address = text;
        target.port = port;
        target.mac = TxtValue(txt, "MAC");
        target.supportTolvane = TxtValue(txt, "supportTolvane");
        if (d->m_seen.insert(target.name + '\n' + target.address).second) {
            d->m_targets.push_back(target);
        }
    }
    avahi_service_resolver_free(resolver);
    --d->m_nPending;
    d->QuitWhenDone();
}

}  // namespace qv::tools::discover
