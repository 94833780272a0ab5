// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/ParseMessage.h"

#include "qv/zil/Exceptions.h"
#include "rpc/RequestMessage.h"
#include "rpc/ResponseMessage.h"
#include "rpc/Wire.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

std::unique_ptr<Message> ParseMessage(const char*& cursor, const char* end,
                                      variable::remoteconfig::StatusRecord& status) {
    // With a negative code nothing is read and the cursor stays where it was.
    if (status.IsError()) {
        return nullptr;
    }
    try {
        // The header is read through a copy so the cursor does not move; the chosen message's
        // Deserialize reads the header again itself.
        const char* peek = cursor;
        const uint16_t version = Wire::ReadUInt16(peek, end);
        const uint32_t kind = Wire::ReadUInt32(peek, end);
        // A newer version is refused before any object exists and leaves the status alone; older
        // versions, 0 included, are accepted.
        if (version > kProtocolVersion) {
            return nullptr;
        }
        std::unique_ptr<Message> message;
        if (kind == kResponseKind) {
            message.reset(new ResponseMessage(version));
        } else if (kind == kRequestKind) {
            message.reset(new RequestMessage(version));
        } else {
            return nullptr;
        }
        // Throws DeserializationError for short input or more than kMaxParameters parameters; a
        // header too short for the peek above throws the same way.
        message->Deserialize(cursor, end);
        return message;
    } catch (const zil::exception::DeserializationError&) {
        // Only a failure caught here reaches the return of none below; the record's text is
        // dropped along with its old code.
        status.SetCode(kMalformedAnswer);
    } catch (const zil::exception::Exception&) {
        status.SetCode(kTransportFailure);
    }
    return nullptr;
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
