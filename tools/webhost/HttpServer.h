// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The development web host's listener: accepts TCP connections on one address and serves
// each with an HttpSession on a pool of N threads, so that N requests may be inside the
// plug-in's Run at once. At most Limits::maxConnections are open at a time (more are
// closed at once); when accept fails for want of descriptors or memory it waits 100 ms
// before trying again instead of spinning, and says so once on stderr.
//
// Threads: construct, Start and Stop from one thread. Construction throws
// boost::system::system_error naming the address when it cannot be resolved or bound;
// Stop waits for requests in progress to finish and then joins the threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "tools/webhost/RequestDispatcher.h"

namespace qv {
namespace devtools {

class HttpServer {
public:
    struct Limits {
        unsigned maxConnections = 256;
        std::chrono::seconds idleTimeout{15};  // headers of a request, idle keep-alive
        std::chrono::seconds readTimeout{30};  // body of a request, writing an answer
    };

    HttpServer(const std::string& host, uint16_t port, const RequestDispatcher& dispatcher,
               const Limits& limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const { return m_nPort; }
    void Start(unsigned threads);
    void Stop();

private:
    void Accept();
    void OnAccepted(const boost::system::error_code& error, boost::asio::ip::tcp::socket socket);

    const RequestDispatcher& m_dispatcher;
    Limits m_limits;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retry;  // the pause after accept ran out of descriptors
    uint16_t m_nPort = 0;
    std::shared_ptr<std::atomic<unsigned>> m_pOpen;  // sessions alive, shared with them
    std::atomic<bool> m_bToldFull{false};
    std::atomic<bool> m_bToldOutOfDescriptors{false};
    std::vector<std::thread> m_threads;
};

}  // namespace devtools
}  // namespace qv
