// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/webhost/HttpSession.h"

#include <cstdio>
#include <utility>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace qv {
namespace devtools {

namespace http = boost::beast::http;

// Takes ownership of the accepted socket; the dispatcher is held by reference, so it must outlive
// every session, while the counter is shared with whoever created the session.
HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, const RequestDispatcher& dispatcher,
                         const HttpServer::Limits& limits,
                         std::shared_ptr<std::atomic<unsigned>> open)
    : m_stream(std::move(socket)),
      m_dispatcher(dispatcher),
      m_limits(limits),
      m_pOpen(std::move(open)) {
    // Counted here and uncounted in the destructor, so the count follows the object's lifetime,
    // which ends once no pending handler holds a shared pointer to it.
    ++*m_pOpen;
    boost::system::error_code ignored;
    const auto peer = m_stream.socket().remote_endpoint(ignored);
    m_peer = ignored ? "-" : peer.address().to_string() + ":" + std::to_string(peer.port());
}

HttpSession::~HttpSession() { --*m_pOpen; }

void HttpSession::Start() { ReadRequest(); }

void HttpSession::ReadRequest() {
    // A fresh parser per request, since a Beast parser holds one message, and its body limit has
    // to be set before reading starts.
    m_parser.emplace();
    m_parser->body_limit(kBodyLimit);
    m_stream.expires_after(m_limits.idleTimeout);
    // The handler keeps a shared pointer to the session so it stays alive while the read is
    // pending.
    auto self = shared_from_this();
    http::async_read_header(
        m_stream, m_buffer, *m_parser,
        [self](const boost::system::error_code& error, std::size_t) { self->OnHeaderRead(error); });
}

void HttpSession::OnHeaderRead(const boost::system::error_code& error) {
    // A request with no body is complete once its headers are read; it goes straight to
    // OnRequestRead, as do errors.
    if (error || m_parser->is_done()) {
        OnRequestRead(error);
        return;
    }
    m_stream.expires_after(m_limits.readTimeout);
    auto self = shared_from_this();
    http::async_read(m_stream, m_buffer, *m_parser,
                     [self](const boost::system::error_code& error, std::size_t) {
                         self->OnRequestRead(error);
                     });
}

void HttpSession::OnRequestRead(const boost::system::error_code& error) {
    // The clock starts after reading, so the logged time covers building the answer, the plug-in's
    // Run included, but not reading or writing.
    m_started = std::chrono::steady_clock::now();
    if (error == http::error::end_of_stream || error == boost::asio::error::eof ||
        error == boost::asio::error::connection_reset ||
        error == boost::asio::error::operation_aborted || error == boost::beast::error::timeout) {
        Close();  // the peer left, or took too long: nothing to answer
        return;
    }
    // The 413 and 400 answers carry keep_alive false, so OnResponseWritten closes the connection
    // after them.
    if (error == http::error::body_limit) {
        m_requestLine = "- (body over 1 MiB)";
        WriteResponse(RequestDispatcher::MakeResponse(413, "request body over 1 MiB\n", 11, false));
        return;
    }
    if (error) {
        m_requestLine = "- (" + error.message() + ")";
        WriteResponse(RequestDispatcher::MakeResponse(400, "malformed request\n", 11, false));
        return;
    }
    const HttpRequest& request = m_parser->get();
    m_requestLine = std::string(request.method_string()) + " " + std::string(request.target());
    WriteResponse(Answer(request));
}

HttpResponse HttpSession::Answer(const HttpRequest& request) const {
    switch (request.method()) {
        case http::verb::get:
        case http::verb::post:
            return m_dispatcher.Dispatch(request);
        // HEAD runs the same operation as GET, then drops the body but keeps its length in
        // Content-Length; the access log therefore shows a body size of 0.
        case http::verb::head: {
            HttpResponse response = m_dispatcher.Dispatch(request);
            const std::size_t length = response.body().size();
            response.body().clear();
            response.content_length(length);  // what GET would send
            return response;
        }
        // Unlike the parse errors, the 405 keeps the request's version and keep-alive, so the
        // connection may go on.
        default: {
            HttpResponse response = RequestDispatcher::MakeResponse(
                405, "method not allowed\n", request.version(), request.keep_alive());
            response.set(http::field::allow, "GET, HEAD, POST");
            return response;
        }
    }
}

void HttpSession::WriteResponse(HttpResponse response) {
    LogLine(response);
    // async_write needs the message alive until it completes, so the session owns it on the heap
    // until OnResponseWritten.
    m_pResponse = std::make_shared<HttpResponse>(std::move(response));
    const bool close = !m_pResponse->keep_alive();
    m_stream.expires_after(m_limits.readTimeout);
    auto self = shared_from_this();
    http::async_write(m_stream, *m_pResponse,
                      [self, close](const boost::system::error_code& error, std::size_t) {
                          self->OnResponseWritten(close, error);
                      });
}

void HttpSession::OnResponseWritten(bool close, const boost::system::error_code& error) {
    m_pResponse.reset();
    if (error || close) {
        Close();
        return;
    }
    // On keep-alive the session loops back for the next request; bytes already read past this
    // request stay in m_buffer for it.
    ReadRequest();
}

void HttpSession::LogLine(const HttpResponse& response) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - m_started);
    // Peer, quoted request line, status, body bytes and milliseconds; 1234 microseconds prints as
    // "1.234 ms".
    std::fprintf(stderr, "%s \"%s\" %u %zu %.3f ms\n", m_peer.c_str(), m_requestLine.c_str(),
                 response.result_int(), response.body().size(), elapsed.count() / 1000.0);
}

void HttpSession::Close() {
    boost::system::error_code ignored;
    // Shutdown errors are ignored because the peer may already be gone; closing cancels any
    // pending operation, which then completes with operation_aborted.
    m_stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    m_stream.close();
}

}  // namespace devtools
}  // namespace qv
