// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/RemoteDataSender.h"

#include "qv/zil/Exception.h"
#include "rpc/StatusRecordWire.h"
#include "rpc/Wire.h"

namespace qv {
namespace variable {
namespace remoteconfig {

using portableRegistry::rpc::IPCClient;
using portableRegistry::rpc::kBrokenPipe;
using portableRegistry::rpc::kMarshallingFailure;
using portableRegistry::rpc::kSocketErrorHighest;
using portableRegistry::rpc::kSocketErrorLowest;
using portableRegistry::rpc::StatusRecordWire;
using portableRegistry::rpc::Wire;
using zil::ByteString;

IDataSender::~IDataSender() = default;

RemoteDataSender::RemoteDataSender(const std::string& socketPath, uint32_t timeoutMs)
    : m_socketPath(socketPath), m_nTimeoutMs(timeoutMs) {}

RemoteDataSender::~RemoteDataSender() = default;

// Example: -314899, -314750 and -314700 drop the connection, as does -356060; -314900, -314699 and
// -1 keep it.
bool RemoteDataSender::DropsConnection(int32_t code) {
    // A broken pipe lies outside the range but leaves a stream that can carry nothing more.
    return (code >= kSocketErrorLowest && code <= kSocketErrorHighest) || code == kBrokenPipe;
}

void RemoteDataSender::Send(const ArgumentList& arguments, const ByteString& operation,
                            ByteString& output, StatusRecord& status) {
    // A caller already in error sends nothing, and output stays untouched.
    if (status.IsError()) {
        return;
    }
    EnsureConnected();
    // A failed connect reports the code from StatusCodeFromSystemError, such as -314899 for a
    // missing socket file.
    if (m_ownStatus.IsError()) {
        status.SetCode(m_ownStatus.code);
        return;
    }
    // The parameters' buffers are kept for the next Send, as the client keeps its frame.
    ByteString* const parameters = m_parameters;
    // Slots 0 to 3 hold arguments, operation, output and status. Each encoder returns at once once
    // status is negative, so the first encoding failure skips the remaining encoders and the call.
    EncodeStringList(arguments, parameters[0], status);
    EncodeString(operation, parameters[1], status);
    EncodeString(output, parameters[2], status);
    // The caller's record is encoded as it stands before the call and travels to the registry as
    // the fourth parameter.
    EncodeStatus(status, parameters[3], status);
    if (!status.IsError()) {
        ByteString returnValue;
        try {
            // After the call, slots 2 and 3 are decoded as the answer's output and status.
            m_pClient->Invoke(kSendProcedureId, parameters, kSendParameterCount, returnValue,
                              status);
        } catch (...) {
            // Any exception, such as std::bad_alloc part-way through an answer, may leave unread
            // bytes on the stream, so the client is destroyed rather than reused.
            Disconnect();  // the client closed its stream: the next Send connects afresh
            throw;
        }
    }
    // Output and status are replaced only after a successful call; after a transport failure the
    // caller's output stays as it was.
    if (!status.IsError()) {
        DecodeString(parameters[2], output, status);
        // Reads the registry's own record into status, replacing the caller's code, text and
        // entries.
        DecodeStatus(parameters[3], status);
    }
    // Checked after decoding, so a code in the range that comes from the registry's own record
    // also drops the connection.
    if (DropsConnection(status.code)) {
        Disconnect();
    }
    // Buffers that grew past 64 KiB, say for a 100 KiB argument, are replaced by empty ones; a
    // 3000-byte one keeps its storage.
    for (ByteString& parameter : m_parameters) {
        if (parameter.capacity() > kKeptParameterBytes) {
            parameter = ByteString();  // a large request's buffers are not kept
        }
    }
}

void RemoteDataSender::EnsureConnected() {
    if (m_pClient) {
        return;
    }
    // A client whose connect failed has started nothing and holds no connection: it is kept
    // and connects again on the next request, so that while the registry is down a request
    // costs little more than the refused connect.
    if (!m_pUnconnected) {
        m_pUnconnected.reset(new IPCClient(m_socketPath, m_nTimeoutMs));
    }
    const boost::system::error_code error = m_pUnconnected->Connect();
    // Setting 0 on success clears the code of an earlier failed connect.
    m_ownStatus.SetCode(error ? IPCClient::StatusCodeFromSystemError(error) : 0);
    if (error) {
        return;
    }
    // The watchdog starts only once connected. The move leaves m_pUnconnected empty, so after a
    // later Disconnect a fresh client is built.
    m_pUnconnected->Watchdog().Start();
    m_pClient = std::move(m_pUnconnected);
}

// Destroying the client closes its stream; the next Send reaches EnsureConnected with both
// pointers empty.
void RemoteDataSender::Disconnect() { m_pClient.reset(); }

void RemoteDataSender::EncodeStringList(const ArgumentList& list, ByteString& parameter,
                                        StatusRecord& status) {
    if (status.IsError()) {
        return;
    }
    try {
        // Emptied first, so the new size is reached by growing the buffer rather than by cutting
        // down a longer earlier value.
        parameter.resize(0);
        // Sized exactly to the encoding, so the writer ends at the buffer's end.
        parameter.resize(Wire::StringListSize(list));
        char* cursor = parameter.data();
        Wire::WriteStringList(list, cursor, parameter.data() + parameter.size());
    } catch (const zil::exception::Exception&) {
        status.SetCode(kMarshallingFailure);
    }
}

void RemoteDataSender::EncodeString(const ByteString& text, ByteString& parameter,
                                    StatusRecord& status) {
    if (status.IsError()) {
        return;
    }
    try {
        parameter.resize(0);
        parameter.resize(Wire::NarrowSize(text));
        char* cursor = parameter.data();
        Wire::WriteNarrow(text, cursor, parameter.data() + parameter.size());
    } catch (const zil::exception::Exception&) {
        status.SetCode(kMarshallingFailure);
    }
}

void RemoteDataSender::EncodeStatus(const StatusRecord& record, ByteString& parameter,
                                    StatusRecord& status) {
    if (status.IsError()) {
        return;
    }
    try {
        parameter.resize(0);
        parameter.resize(StatusRecordWire::Size(record));
        char* cursor = parameter.data();
        StatusRecordWire::Write(record, cursor, parameter.data() + parameter.size());
    } catch (const zil::exception::Exception&) {
        status.SetCode(kMarshallingFailure);
    }
}

void RemoteDataSender::DecodeString(const ByteString& parameter, ByteString& text,
                                    StatusRecord& status) {
    if (status.IsError()) {
        return;
    }
    try {
        const char* cursor = parameter.data();
        // A length prefix beyond the bytes present throws, which is mapped to kMarshallingFailure;
        // text is then left as it was.
        Wire::ReadNarrow(text, cursor, parameter.data() + parameter.size());
    } catch (const zil::exception::Exception&) {
        status.SetCode(kMarshallingFailure);
    }
}

void RemoteDataSender::DecodeStatus(const ByteString& parameter, StatusRecord& status) {
    if (status.IsError()) {
        return;
    }
    try {
        const char* cursor = parameter.data();
        StatusRecordWire::Read(status, cursor, parameter.data() + parameter.size());
    } catch (const zil::exception::Exception&) {
        status.SetCode(kMarshallingFailure);
    }
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
