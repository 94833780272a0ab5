// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/registry/RegistryServer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include <boost/asio/placeholders.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/bind/bind.hpp>
#include <boost/system/system_error.hpp>

#include "rpc/ParseMessage.h"
#include "rpc/ResponseMessage.h"
#include "rpc/Wire.h"
#include "rpc/WireSizes.h"
#include "tools/registry/RegistryReplies.h"

namespace qv {
namespace devtools {

using boost::system::error_code;
using portableRegistry::rpc::kFrameLengthBytes;
using portableRegistry::rpc::kMaxFrameLength;
using portableRegistry::rpc::kMinFrameLength;
using portableRegistry::rpc::kUInt16Bytes;
using portableRegistry::rpc::Message;
using portableRegistry::rpc::ParameterArray;
using portableRegistry::rpc::RequestMessage;
using portableRegistry::rpc::ResponseMessage;
using portableRegistry::rpc::Wire;
namespace asio = boost::asio;

// One accepted stream: reads a request frame, answers it (or not, by the fault), reads
// the next. Lives as long as an operation of it is pending.
class RegistryServer::Connection : public std::enable_shared_from_this<Connection> {
public:
    // The socket and the timer run on the server's io_service. The server reference stays valid
    // because Stop joins the io thread before it resets the service.
    Connection(RegistryServer& server, asio::io_service& io)
        : m_server(server), m_socket(io), m_timer(io) {}

    // Handed to async_accept, which attaches the accepted peer to this socket.
    asio::local::stream_protocol::socket& Socket() { return m_socket; }

    // Reads exactly the length prefix. Binding shared_from_this keeps the connection alive while
    // the read is pending. Once no pending handler holds it, the connection is destroyed and its
    // socket closed.
    void ReadRequest() {
        asio::async_read(
            m_socket, asio::buffer(m_header, kFrameLengthBytes),
            boost::bind(&Connection::OnHeaderRead, shared_from_this(), asio::placeholders::error));
    }

private:
    void OnHeaderRead(const error_code& error) {
        if (error) {
            return;
        }
        const uint32_t frameLength = Wire::PeekUInt32(m_header);
        // The length counts its own prefix, so the body is frameLength minus kFrameLengthBytes. An
        // out-of-range length queues no further operation, which releases the connection.
        if (frameLength < kMinFrameLength || frameLength > kMaxFrameLength) {
            return;  // not our protocol: the connection closes
        }
        m_body.assign(frameLength - kFrameLengthBytes, 0);
        m_nBodyRead = 0;
        // The fault is sampled here for the read speed and again after the body, so a SetFault
        // between the two affects only the later decisions.
        const Fault fault = m_server.CurrentFault();
        m_nSlowReadMs = fault.kind == FaultKind::kSlowRead ? fault.value : 0;
        ReadBody();
    }

    // The body at once, or for a slow reader the next piece of it after a pause.
    void ReadBody() {
        // Example: a 150000-byte body with a 10 ms slow read is read as 65536, 65536 and 18928
        // bytes, with a 10 ms pause after each of the first two pieces.
        const size_t piece = m_nSlowReadMs == 0
                                 ? m_body.size() - m_nBodyRead
                                 : std::min<size_t>(kSlowPiece, m_body.size() - m_nBodyRead);
        asio::async_read(m_socket, asio::buffer(m_body.data() + m_nBodyRead, piece),
                         boost::bind(&Connection::OnBodyPieceRead, shared_from_this(),
                                     asio::placeholders::error, piece));
    }

    void OnBodyPieceRead(const error_code& error, size_t piece) {
        m_nBodyRead += piece;
        // An error or the last piece ends the body read. A pause follows only a piece that left
        // more to read.
        if (error || m_nBodyRead == m_body.size()) {
            OnBodyRead(error);
            return;
        }
        m_timer.expires_after(std::chrono::milliseconds(m_nSlowReadMs));
        m_timer.async_wait(
            boost::bind(&Connection::OnPause, shared_from_this(), asio::placeholders::error));
    }

    void OnPause(const error_code& error) {
        // A failed wait ends the read chain, and with it the connection.
        if (!error) {
            ReadBody();
        }
    }

    void OnBodyRead(const error_code& error) {
        if (error) {
            return;
        }
        // The frame is recorded and counted before it is parsed, so LastRequestFrame and the
        // request count also reflect frames that are not valid requests.
        m_server.RecordFrame(m_header, m_body);
        ++m_server.m_nRequests;
        variable::remoteconfig::StatusRecord status;
        const char* cursor = m_body.data();
        std::unique_ptr<Message> message =
            portableRegistry::rpc::ParseMessage(cursor, m_body.data() + m_body.size(), status);
        // A body that does not parse, or is not a request, closes the connection without an
        // answer.
        if (!message || message->GetKind() != portableRegistry::rpc::kRequestKind) {
            return;
        }
        const Fault fault = m_server.CurrentFault();
        switch (fault.kind) {
            case FaultKind::kHang:
                ReadRequest();  // keeps reading, so that a close by the peer ends it
                return;
            case FaultKind::kCloseAfterRead:
                // Returning with nothing pending drops the last reference, so the stream closes
                // right after the request was read.
                return;
            default:
                break;
        }
        m_answer = m_server.Answer(static_cast<const RequestMessage&>(*message), fault);
        m_bCloseAfterAnswer = fault.kind == FaultKind::kCutShort;
        // kCutShort keeps at most fault.value bytes: a 40-byte answer with value 10 sends only its
        // first 10 bytes, then closes. A value at or above the size sends the whole answer but
        // still closes.
        if (m_bCloseAfterAnswer && fault.value < m_answer.size()) {
            m_answer.resize(fault.value);
        }
        // kDelay holds the complete answer on the timer for fault.value ms before writing it.
        if (fault.kind == FaultKind::kDelay) {
            m_timer.expires_after(std::chrono::milliseconds(fault.value));
            m_timer.async_wait(
                boost::bind(&Connection::OnDelayed, shared_from_this(), asio::placeholders::error));
            return;
        }
        WriteAnswer();
    }

    void OnDelayed(const error_code& error) {
        if (!error) {
            WriteAnswer();
        }
    }

    void WriteAnswer() {
        asio::async_write(m_socket, asio::buffer(m_answer),
                          boost::bind(&Connection::OnAnswerWritten, shared_from_this(),
                                      asio::placeholders::error));
    }

    void OnAnswerWritten(const error_code& error) {
        // After a full answer the same stream waits for the next request. A cut-short answer ends
        // the stream.
        if (!error && !m_bCloseAfterAnswer) {
            ReadRequest();
        }
    }

    // 64 KiB is the largest piece a slow reader takes before each pause.
    static constexpr size_t kSlowPiece = 64 * 1024;

    RegistryServer& m_server;
    asio::local::stream_protocol::socket m_socket;
    asio::steady_timer m_timer;
    char m_header[kFrameLengthBytes] = {};
    std::vector<char> m_body;
    size_t m_nBodyRead = 0;
    uint32_t m_nSlowReadMs = 0;
    std::vector<char> m_answer;
    bool m_bCloseAfterAnswer = false;
};

// An empty handler falls back to RegistryReplies::Echo, so m_handler is always callable.
RegistryServer::RegistryServer(const std::string& socketPath, Handler handler)
    : m_socketFile(socketPath),
      m_handler(handler ? std::move(handler) : Handler(&RegistryReplies::Echo)) {}

// Stop runs first so the io thread is finished before the socket file is released.
RegistryServer::~RegistryServer() {
    Stop();
    m_socketFile.Release();
}

void RegistryServer::Start() {
    // Stop runs first, so calling Start on a running server restarts it on fresh objects.
    Stop();
    m_socketFile.Claim();
    m_pIo.reset(new asio::io_service);
    m_pAcceptor.reset(new asio::local::stream_protocol::acceptor(*m_pIo));
    const asio::local::stream_protocol::endpoint endpoint(m_socketFile.Path());
    error_code error;
    // One error_code carries the result through each step, and a step runs only if the previous
    // one succeeded. Bound is reported only once bind has worked.
    m_pAcceptor->open(endpoint.protocol(), error);
    if (!error) {
        m_pAcceptor->bind(endpoint, error);
    }
    if (!error) {
        m_socketFile.Bound();
        m_pAcceptor->listen(asio::socket_base::max_listen_connections, error);
    }
    // On failure the half-built acceptor and service are dropped before throwing. The server is
    // left stopped, and a later Stop does nothing.
    if (error) {
        m_pAcceptor.reset();
        m_pIo.reset();
        throw boost::system::system_error(error, "cannot listen on " + m_socketFile.Path());
    }
    // The first accept is queued before the thread starts, so run has work and does not return at
    // once. It then serves until Stop.
    StartAccept();
    asio::io_service* io = m_pIo.get();
    m_thread = std::thread([io] {
        error_code ignored;
        io->run(ignored);
    });
}

void RegistryServer::Stop() {
    if (!m_pIo) {
        return;
    }
    // stop makes run return. Joining before the resets ensures no handler is still using the
    // acceptor or the service while they are destroyed.
    m_pIo->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_pAcceptor.reset();
    // Pending operations own their connections: dropping them closes every stream.
    m_pIo.reset();
}

void RegistryServer::SetFault(const Fault& fault) {
    // m_faultLock guards both the fault and the last frame, which the calling thread and the io
    // thread share.
    std::lock_guard<std::mutex> lock(m_faultLock);
    m_fault = fault;
}

RegistryServer::Fault RegistryServer::CurrentFault() {
    std::lock_guard<std::mutex> lock(m_faultLock);
    return m_fault;
}

void RegistryServer::RecordFrame(const char* header, const std::vector<char>& body) {
    std::lock_guard<std::mutex> lock(m_faultLock);
    m_lastFrame.assign(header, header + kFrameLengthBytes);
    // The stored frame is the length prefix followed by the body, exactly as received.
    m_lastFrame.insert(m_lastFrame.end(), body.begin(), body.end());
}

std::vector<unsigned char> RegistryServer::LastRequestFrame() {
    std::lock_guard<std::mutex> lock(m_faultLock);
    return m_lastFrame;
}

void RegistryServer::StartAccept() {
    // A fresh Connection is created for each accept, and the bound shared_ptr keeps it alive until
    // the accept completes. this is bound as a plain pointer; Stop joins the io thread before the
    // server goes away.
    std::shared_ptr<Connection> connection = std::make_shared<Connection>(*this, *m_pIo);
    m_pAcceptor->async_accept(
        connection->Socket(),
        boost::bind(&RegistryServer::OnAccepted, this, connection, asio::placeholders::error));
}

void RegistryServer::OnAccepted(const std::shared_ptr<Connection>& connection,
                                const error_code& error) {
    // An accept error, such as a closed acceptor, ends accepting. Otherwise the new stream starts
    // reading and the next accept is queued.
    if (error) {
        return;
    }
    ++m_nConnections;
    connection->ReadRequest();
    StartAccept();
}

std::vector<char> RegistryServer::Answer(const RequestMessage& request, const Fault& fault) {
    // kRawBytes sends fault.bytes verbatim, with no length prefix and no message.
    if (fault.kind == FaultKind::kRawBytes) {
        return std::vector<char>(fault.bytes.data(), fault.bytes.data() + fault.bytes.size());
    }
    // kFrameLength writes fault.value as the prefix with fault.bytes after it, so the declared
    // length need not match what follows.
    if (fault.kind == FaultKind::kFrameLength) {
        std::vector<char> bytes(kFrameLengthBytes + fault.bytes.size());
        Wire::PokeUInt32(fault.value, bytes.data());
        std::copy(fault.bytes.data(), fault.bytes.data() + fault.bytes.size(),
                  bytes.data() + kFrameLengthBytes);
        return bytes;
    }
    Reply reply = m_handler(request);
    // kStatus pads the reply to four parameters if needed and replaces the fourth, the status
    // record.
    if (fault.kind == FaultKind::kStatus) {
        reply.parameters.resize(4);
        reply.parameters[3] = RegistryReplies::EncodeStatus(fault.status);
    }
    // kParameterCount truncates the parameters, or pads them with empty ones, to exactly
    // fault.value.
    if (fault.kind == FaultKind::kParameterCount) {
        reply.parameters.resize(fault.value);
    }
    const uint16_t version = fault.kind == FaultKind::kVersion
                                 ? static_cast<uint16_t>(fault.value)
                                 : portableRegistry::rpc::kProtocolVersion;
    const uint32_t count = static_cast<uint32_t>(reply.parameters.size());
    ParameterArray* parameters = ParameterArray::Create(count);
    for (uint32_t i = 0; i < count; ++i) {
        parameters->Strings()[i] = reply.parameters[i];
    }
    // Kind 0 answers with a well-formed request, any other kind with a relabelled response.
    std::unique_ptr<Message> message;
    if (fault.kind == FaultKind::kKind && fault.value == portableRegistry::rpc::kRequestKind) {
        RequestMessage* asRequest = new RequestMessage(version);
        message.reset(asRequest);
        asRequest->SetProcedureId(0);
        asRequest->SetParameters(parameters, count);
    } else {
        ResponseMessage* response = new ResponseMessage(version);
        message.reset(response);
        response->SetReturnValue(reply.returnValue);
        response->SetParameters(parameters, count);
    }
    // The length in the prefix counts the prefix itself, matching how OnHeaderRead reads frames.
    std::vector<char> bytes(message->GetSerializedSize() + kFrameLengthBytes);
    Wire::PokeUInt32(static_cast<uint32_t>(bytes.size()), bytes.data());
    char* cursor = bytes.data() + kFrameLengthBytes;
    message->Serialize(cursor, bytes.data() + bytes.size());
    // The kind is overwritten after serialization for every kKind fault, including the request
    // case, where it already equals fault.value.
    if (fault.kind == FaultKind::kKind) {
        // The kind follows the frame length and the version.
        Wire::PokeUInt32(fault.value, bytes.data() + kFrameLengthBytes + kUInt16Bytes);
    }
    return bytes;
}

}  // namespace devtools
}  // namespace qv
