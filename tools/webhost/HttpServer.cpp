// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/webhost/HttpServer.h"

#include <cstdio>

#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>

#include "tools/webhost/HttpSession.h"

namespace qv {
namespace devtools {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

std::string Display(const std::string& host, uint16_t port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Only these errors lead to the 100 ms retry. Any other accept error is skipped and accept is
// re-armed at once.
bool OutOfResources(const error_code& error) {
    return error == asio::error::no_descriptors || error.value() == ENFILE ||
           error == asio::error::no_buffer_space || error == asio::error::no_memory;
}

}  // namespace

HttpServer::HttpServer(const std::string& host, uint16_t port, const RequestDispatcher& dispatcher,
                       const Limits& limits)
    : m_dispatcher(dispatcher),
      m_limits(limits),
      m_acceptor(m_io),
      m_retry(m_io),
      m_pOpen(std::make_shared<std::atomic<unsigned>>(0)) {
    const std::string where = Display(host, port);
    error_code error;
    tcp::resolver resolver(m_io);
    // numeric_service means the port is never looked up by name. Only the first resolved endpoint
    // is used.
    const tcp::resolver::results_type found = resolver.resolve(
        host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, error);
    if (error || found.empty()) {
        // An empty result without an error is still reported, as host_not_found.
        throw boost::system::system_error(error ? error : asio::error::host_not_found,
                                          "cannot resolve " + where);
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    m_acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // reuse_address lets a restarted host bind the port while earlier connections still linger
        // in TIME_WAIT.
        m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    }
    if (!error) {
        m_acceptor.bind(endpoint, error);
    }
    if (!error) {
        m_acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    // Each step runs only if the previous ones succeeded, so the first failure is the one
    // reported.
    if (error) {
        throw boost::system::system_error(error, "cannot listen on " + where);
    }
    // Read back from the socket, so port 0 yields the port the system chose.
    m_nPort = m_acceptor.local_endpoint().port();
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start(unsigned threads) {
    // The accept is queued before any thread runs, so run has work and does not return at once.
    // Every thread runs the same io_context.
    Accept();
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] {
            try {
                m_io.run();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "qv-webhost: server thread ended: %s\n", e.what());
            }
        });
    }
}

void HttpServer::Stop() {
    // stop makes every run return. Clearing the vector after the joins makes a second Stop, such
    // as the destructor's, a no-op.
    m_io.stop();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void HttpServer::Accept() {
    // Each accepted socket gets its own strand, so one session's handlers never run at the same
    // time as each other on the pool.
    m_acceptor.async_accept(asio::make_strand(m_io),
                            [this](const error_code& error, tcp::socket socket) {
                                OnAccepted(error, std::move(socket));
                            });
}

void HttpServer::OnAccepted(const error_code& error, tcp::socket socket) {
    // The accept was cancelled, so it returns without re-arming. This ends the accept loop.
    if (error == asio::error::operation_aborted) {
        return;
    }
    if (OutOfResources(error)) {
        // exchange returns the old flag, so the message is printed only the first time for this
        // server. The flag is never reset.
        if (!m_bToldOutOfDescriptors.exchange(true)) {
            std::fprintf(stderr, "qv-webhost: accept failed (%s); trying again every 100 ms\n",
                         error.message().c_str());
        }
        m_retry.expires_after(std::chrono::milliseconds(100));
        // The retry is cancelled rather than re-arming when the wait itself is aborted.
        m_retry.async_wait([this](const error_code& waited) {
            if (waited != asio::error::operation_aborted) {
                Accept();
            }
        });
        return;
    }
    if (!error) {
        // The counter is shared with live sessions. At the limit, the new socket is closed at once
        // instead of queued.
        if (*m_pOpen >= m_limits.maxConnections) {
            if (!m_bToldFull.exchange(true)) {
                std::fprintf(stderr,
                             "qv-webhost: %u connections open; closing new ones until some "
                             "end\n",
                             m_limits.maxConnections);
            }
            error_code ignored;
            socket.close(ignored);
        } else {
            std::make_shared<HttpSession>(std::move(socket), m_dispatcher, m_limits, m_pOpen)
                ->Start();
        }
    }
    // Re-arms after success, after a refused connection, and after any other error, so one
    // connection's failure never stops accepting.
    Accept();
}

}  // namespace devtools
}  // namespace qv
