// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/registry/RegistryReplies.h"

#include "qv/zil/Exception.h"
#include "rpc/StatusRecordWire.h"
#include "rpc/Wire.h"

namespace qv {
namespace devtools {

using portableRegistry::rpc::RequestMessage;
using portableRegistry::rpc::StatusRecordWire;
using portableRegistry::rpc::Wire;
using variable::remoteconfig::ArgumentList;
using variable::remoteconfig::StatusRecord;
using zil::ByteString;

// The buffer is sized with NarrowSize first so that WriteNarrow fills it exactly. The cursor is
// advanced by the write and then dropped.
ByteString RegistryReplies::EncodeString(const ByteString& text) {
    ByteString encoded;
    encoded.resize(Wire::NarrowSize(text));
    char* cursor = encoded.data();
    Wire::WriteNarrow(text, cursor, encoded.data() + encoded.size());
    return encoded;
}

// Same pattern as EncodeString, applied to a status record.
ByteString RegistryReplies::EncodeStatus(const StatusRecord& status) {
    ByteString encoded;
    encoded.resize(StatusRecordWire::Size(status));
    char* cursor = encoded.data();
    StatusRecordWire::Write(status, cursor, encoded.data() + encoded.size());
    return encoded;
}

RegistryServer::Reply RegistryReplies::Answer(const RequestMessage& request, const ByteString& text,
                                              const StatusRecord& status) {
    RegistryServer::Reply reply;
    // Copies at most the first two request parameters. resize(2) then pads with empty strings when
    // the request had fewer, so text and status always sit at indices 2 and 3 of a four-parameter
    // reply.
    for (uint32_t i = 0; i < 2 && i < request.GetParameterCount(); ++i) {
        reply.parameters.push_back(request.GetParameter(i));
    }
    reply.parameters.resize(2);
    reply.parameters.push_back(EncodeString(text));
    reply.parameters.push_back(EncodeStatus(status));
    return reply;
}

RegistryServer::Reply RegistryReplies::Echo(const RequestMessage& request) {
    StatusRecord status;
    // A request with any count other than four is answered with status -1 and empty text, still
    // echoing whichever of its first two parameters it had.
    if (request.GetParameterCount() != 4) {
        status.code = -1;
        return Answer(request, ByteString(), status);
    }
    try {
        ArgumentList arguments;
        const ByteString& list = request.GetParameter(0);
        const char* cursor = list.data();
        // Parameter 0 holds the argument list and parameter 1 the operation name. A malformed read
        // throws a zil exception, which is caught below.
        Wire::ReadStringList(arguments, cursor, list.data() + list.size());
        ByteString text;
        const ByteString& name = request.GetParameter(1);
        cursor = name.data();
        Wire::ReadNarrow(text, cursor, name.data() + name.size());
        // For operation "op" and arguments "a" and "b" the text is "op\na\nb". With no arguments
        // it is just the name.
        for (const ByteString& argument : arguments) {
            text.append(1, '\n');
            text.append(argument);
        }
        return Answer(request, text, status);
    } catch (const zil::exception::Exception&) {
        status.code = -1;
        return Answer(request, ByteString(), status);
    }
}

}  // namespace devtools
}  // namespace qv
