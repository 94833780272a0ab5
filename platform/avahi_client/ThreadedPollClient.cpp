// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "platform/avahi_client/ThreadedPollClient.h"

#include <avahi-common/error.h>
#include <avahi-common/timeval.h>

#include <sys/time.h>

namespace qv::platform::avahi {

ThreadedPollClient& ThreadedPollClient::Instance() {
    static ThreadedPollClient* instance = new ThreadedPollClient;
    return *instance;
}

namespace {

// How long the client waits before it tries the bus again.
constexpr unsigned int kReconnectMs = 1000;

}  // namespace

void ThreadedPollClient::OnClientState(AvahiClient* client, AvahiClientState state, void* context) {
    auto* ctx = static_cast<ClientContext*>(context);
    ThreadedPollClient& self = Instance();
    const bool creating = ctx->creating.load();
    // avahi_client_new reports its first state before it returns: hand over the handle now.
    if (creating) {
        std::lock_guard<std::mutex> lock(self.m_mutex);
        self.m_pClient = client;
        *ctx->slot = client;
    }
    if (ctx->callback != nullptr) {
        ctx->callback(client, state, ctx->userdata);
    }
    // The daemon or the bus went away: this client is done. It cannot be freed inside its
    // own callback, so the timer replaces it once the callback has returned.
    if (state == AVAHI_CLIENT_FAILURE && !creating) {
        self.ArmReconnect(0);
    }
}

void ThreadedPollClient::OnGroupState(AvahiEntryGroup* group, AvahiEntryGroupState state,
                                      void* context) {
    auto* ctx = static_cast<GroupContext*>(context);
    if (ctx->creating.load() && *ctx->slot == nullptr) {
        *ctx->slot = group;
    }
    if (ctx->callback != nullptr) {
        ctx->callback(group, state, ctx->userdata);
    }
}

void ThreadedPollClient::OnReconnect(AvahiTimeout*, void* context) {
    // On the poll thread with the poll lock held (or before the poll runs).
    auto* self = static_cast<ThreadedPollClient*>(context);
    AvahiClient* old = nullptr;
    AvahiThreadedPoll* poll = nullptr;
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        old = self->m_pClient;
        poll = self->m_pPoll;
    }
    if (old != nullptr && avahi_client_get_state(old) != AVAHI_CLIENT_FAILURE) {
        return;
    }
    std::map<AvahiEntryGroup*, std::unique_ptr<GroupContext>> groups;
    if (old != nullptr) {
        avahi_client_free(old);  // frees its groups; their callbacks do not run any more
    }
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_pClient = nullptr;
        groups.swap(self->m_groups);
    }
    if (self->MakeClient(poll) != AVAHI_OK) {
        self->ArmReconnect(kReconnectMs);
    }
}

void ThreadedPollClient::ArmReconnect(unsigned int delayMs) {
    struct timeval when;
    avahi_elapse_time(&when, delayMs, 0);
    const AvahiPoll* api = avahi_threaded_poll_get(m_pPoll);
    api->timeout_update(m_pReconnect, &when);
}

int ThreadedPollClient::MakeClient(AvahiThreadedPoll* poll) {
    *m_clientContext.slot = nullptr;
    m_clientContext.creating = true;
    int error = AVAHI_OK;
    AvahiClient* made =
        avahi_client_new(avahi_threaded_poll_get(poll), AVAHI_CLIENT_NO_FAIL,
                         &ThreadedPollClient::OnClientState, &m_clientContext, &error);
    m_clientContext.creating = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pClient = made;
    *m_clientContext.slot = made;
    if (made == nullptr) {
        return error < 0 ? error : AVAHI_ERR_FAILURE;
    }
    if (avahi_client_get_state(made) == AVAHI_CLIENT_FAILURE) {
        ArmReconnect(kReconnectMs);  // failed while it was made: no callback armed the timer
    }
    return AVAHI_OK;
}

AvahiThreadedPoll* ThreadedPollClient::CurrentPoll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pPoll;
}

int ThreadedPollClient::NewClient(AvahiClientCallback callback, void* userdata,
                                  AvahiClient** client) {
    if (client == nullptr) {
        return AVAHI_ERR_INVALID_ARGUMENT;
    }
    AvahiThreadedPoll* poll = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pPoll != nullptr) {
            return AVAHI_ERR_BAD_STATE;  // one client per process
        }
        poll = avahi_threaded_poll_new();
        if (poll == nullptr) {
            return AVAHI_ERR_NO_MEMORY;
        }
        const AvahiPoll* api = avahi_threaded_poll_get(poll);
        m_pReconnect = api->timeout_new(api, nullptr, &ThreadedPollClient::OnReconnect, this);
        if (m_pReconnect == nullptr) {
            avahi_threaded_poll_free(poll);
            return AVAHI_ERR_NO_MEMORY;
        }
        m_pPoll = poll;
        m_clientContext.callback = callback;
        m_clientContext.userdata = userdata;
        m_clientContext.slot = client;
    }
    // The poll thread is not running yet, so nothing else touches the poll here.
    int made = MakeClient(poll);
    if (made == AVAHI_OK) {
        return AVAHI_OK;
    }
    if (made == AVAHI_ERR_NO_DAEMON) {
        // Not even the bus answers (it starts after us, or restarts): keep trying.
        ArmReconnect(kReconnectMs);
        return AVAHI_OK;
    }
    const AvahiPoll* api = avahi_threaded_poll_get(poll);
    api->timeout_free(m_pReconnect);
    avahi_threaded_poll_free(poll);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pReconnect = nullptr;
    m_pPoll = nullptr;
    return made;
}

int ThreadedPollClient::FreeClient() {
    AvahiThreadedPoll* poll = nullptr;
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pPoll == nullptr) {
            return AVAHI_ERR_BAD_STATE;
        }
        poll = m_pPoll;
        running = m_bRunning;
    }
    if (running) {
        avahi_threaded_poll_stop(poll);
    }
    // Only now: until the poll thread stopped, the reconnect timer could replace the client.
    AvahiClient* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        client = m_pClient;
    }
    if (client != nullptr) {
        avahi_client_free(client);  // also frees the groups still open
    }
    const AvahiPoll* api = avahi_threaded_poll_get(poll);
    api->timeout_free(m_pReconnect);
    std::map<AvahiEntryGroup*, std::unique_ptr<GroupContext>> groups;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pClient = nullptr;
        m_pPoll = nullptr;
        m_pReconnect = nullptr;
        m_bRunning = false;
        groups.swap(m_groups);
    }
    avahi_threaded_poll_free(poll);
    return AVAHI_OK;
}

int ThreadedPollClient::NewGroup(AvahiClient* client, AvahiEntryGroupCallback callback,
                                 void* userdata, bool inPollThread, AvahiEntryGroup** group) {
    if (client == nullptr || group == nullptr) {
        return AVAHI_ERR_INVALID_ARGUMENT;
    }
    auto context = std::make_unique<GroupContext>();
    context->callback = callback;
    context->userdata = userdata;
    context->slot = group;
    context->creating = true;

    int rc = Lock(inPollThread);
    if (rc != AVAHI_OK) {
        return rc;
    }
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        current = client == m_pClient;
    }
    if (!current) {            // a client that failed and was replaced is gone
        Unlock(inPollThread);  // without our mutex: Unlock takes it
        return AVAHI_ERR_BAD_STATE;
    }
    AvahiEntryGroup* made =
        avahi_entry_group_new(client, &ThreadedPollClient::OnGroupState, context.get());
    int error = made == nullptr ? avahi_client_errno(client) : AVAHI_OK;
    context->creating = false;
    if (made != nullptr) {
        *group = made;
    }
    Unlock(inPollThread);
    if (made == nullptr) {
        return error < 0 ? error : AVAHI_ERR_FAILURE;
    }
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_groups.emplace(made, std::move(context));
    } catch (...) {
        Lock(inPollThread);
        avahi_entry_group_free(made);
        Unlock(inPollThread);
        *group = nullptr;
        return AVAHI_ERR_NO_MEMORY;
    }
    return AVAHI_OK;
}

int ThreadedPollClient::FreeGroup(AvahiEntryGroup* group, bool inPollThread) {
    if (group == nullptr) {
        return AVAHI_ERR_INVALID_ARGUMENT;
    }
    std::unique_ptr<GroupContext> context;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_groups.find(group);
        if (it == m_groups.end()) {
            return AVAHI_ERR_INVALID_OBJECT;
        }
        context = std::move(it->second);
        m_groups.erase(it);
    }
    int rc = Lock(inPollThread);
    if (rc != AVAHI_OK) {
        return rc;
    }
    avahi_entry_group_free(group);
    Unlock(inPollThread);
    return AVAHI_OK;  // the context goes only now that no callback can use it
}

int ThreadedPollClient::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pPoll == nullptr || m_bRunning) {
        return AVAHI_ERR_BAD_STATE;
    }
    if (avahi_threaded_poll_start(m_pPoll) < 0) {
        return AVAHI_ERR_OS;
    }
    m_bRunning = true;
    return AVAHI_OK;
}

int ThreadedPollClient::Stop() {
    AvahiThreadedPoll* poll = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pPoll == nullptr || !m_bRunning) {
            return AVAHI_ERR_BAD_STATE;
        }
        poll = m_pPoll;
    }
    // Joined without our mutex: a callback still running may call into us.
    avahi_threaded_poll_stop(poll);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRunning = false;
    return AVAHI_OK;
}

int ThreadedPollClient::Lock(bool inPollThread) {
    if (inPollThread) {
        return AVAHI_OK;  // the poll thread holds the lock around every callback
    }
    AvahiThreadedPoll* poll = CurrentPoll();
    if (poll == nullptr) {
        return AVAHI_ERR_BAD_STATE;
    }
    avahi_threaded_poll_lock(poll);
    return AVAHI_OK;
}

int ThreadedPollClient::Unlock(bool inPollThread) {
    if (inPollThread) {
        return AVAHI_OK;
    }
    AvahiThreadedPoll* poll = CurrentPoll();
    if (poll == nullptr) {
        return AVAHI_ERR_BAD_STATE;
    }
    avahi_threaded_poll_unlock(poll);
    return AVAHI_OK;
}

}  // namespace qv::platform::avahi
