// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "bench/RawRoundTrip.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "rpc/Wire.h"

namespace qv {
namespace bench {

// m_io is declared before m_socket, so it is built first; connect throws when nothing accepts on
// path.
RawRoundTrip::RawRoundTrip(const std::string& path) : m_socket(m_io) {
    m_socket.connect(boost::asio::local::stream_protocol::endpoint(path));
}

uint32_t RawRoundTrip::Exchange(const std::vector<unsigned char>& frame) {
    boost::asio::write(m_socket, boost::asio::buffer(frame));
    char header[4];
    boost::asio::read(m_socket, boost::asio::buffer(header, 4));
    const uint32_t length = portableRegistry::rpc::Wire::PeekUInt32(header);
    // The header's length counts its own four bytes, so the body is length − 4; a length below 4
    // leaves an empty body. m_answer is reused across calls.
    m_answer.resize(length < 4 ? 0 : length - 4);
    boost::asio::read(m_socket, boost::asio::buffer(m_answer));
    return length;
}

}  // namespace bench
}  // namespace qv
