// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "bench/BenchRegistry.h"

#include <stdexcept>

#include <boost/asio/io_service.hpp>
#include <boost/asio/local/stream_protocol.hpp>

namespace qv {
namespace bench {

BenchRegistry::BenchRegistry(const std::string& path) {
    // The path is probed first, so a live server is reported instead of having its socket
    // replaced.
    if (SomethingListens(path)) {
        throw std::runtime_error(
            "something already listens on " + path +
            " (a running scripts/serve or registry?): stop it, or run scripts/bench, which "
            "gives the benchmark a private /tmp");
    }
    // The server is built only after the probe has found the path free, then started on its own
    // thread.
    m_pServer.reset(new devtools::RegistryServer(path));
    m_pServer->Start();
}

// Resetting destroys the server, which stops it and removes its socket file.
BenchRegistry::~BenchRegistry() { m_pServer.reset(); }

bool BenchRegistry::SomethingListens(const std::string& path) {
    boost::asio::io_service io;
    boost::asio::local::stream_protocol::socket socket(io);
    boost::system::error_code error;
    // The error-code overload turns a refused or missing socket into a non-zero error instead of
    // an exception, so only an accepted connection yields true.
    socket.connect(boost::asio::local::stream_protocol::endpoint(path), error);
    return !error;
}

}  // namespace bench
}  // namespace qv
