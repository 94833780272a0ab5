// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Fuzz target: ResponseMessage::DeserializeInto on arbitrary bytes, as the IPC client hands
// it every answer frame's body. The first input byte chooses how many parameters the call
// expects; the rest is the answer. The caller's strings are filled beforehand: when the
// answer is refused they must be exactly as they were; when it is taken they must hold
// what the message parser (ParseMessage, the full parse of the same bytes) reads, and both
// must have read the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "rpc/ParseMessage.h"
#include "rpc/ResponseMessage.h"

namespace {

using qv::portableRegistry::rpc::kMaxParameters;
using qv::portableRegistry::rpc::kResponseKind;
using qv::portableRegistry::rpc::Message;
using qv::portableRegistry::rpc::ParseMessage;
using qv::portableRegistry::rpc::ResponseMessage;
using qv::variable::remoteconfig::StatusRecord;
using qv::zil::ByteString;

const char* const kBefore[kMaxParameters + 2] = {"p0", "p1", "p2", "p3", "p4", "p5", "kept"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t count = data[0] % (kMaxParameters + 2);  // one more than any answer holds
    // A copy of exactly the answer, so that ASan sees every read past its end.
    std::vector<char> bytes(data + 1, data + size);
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();

    ByteString parameters[kMaxParameters + 1];
    for (uint32_t i = 0; i <= kMaxParameters; ++i) {
        parameters[i] = kBefore[i];
    }
    ByteString returnValue(kBefore[kMaxParameters + 1]);
    const char* cursor = begin;
    const bool taken =
        ResponseMessage::DeserializeInto(cursor, end, parameters, count, returnValue);
    QV_FUZZ_CHECK(cursor >= begin && cursor <= end, "the cursor left the input");

    StatusRecord status;
    const char* parsed = begin;
    const std::unique_ptr<Message> message = ParseMessage(parsed, end, status);
    const ResponseMessage* response = message && message->GetKind() == kResponseKind
                                          ? static_cast<const ResponseMessage*>(message.get())
                                          : nullptr;
    const bool expected = response != nullptr && response->GetParameterCount() == count;
    QV_FUZZ_CHECK(taken == expected,
                  "taken where the full parse refuses it, or the other way round");
    if (!taken) {
        for (uint32_t i = 0; i <= kMaxParameters; ++i) {
            QV_FUZZ_CHECK(parameters[i].IsEqual(kBefore[i]),
                          "a refused answer changed a parameter");
        }
        QV_FUZZ_CHECK(returnValue.IsEqual(kBefore[kMaxParameters + 1]),
                      "a refused answer changed the return value");
        return 0;
    }
    QV_FUZZ_CHECK(cursor == parsed, "the two parsers read a different number of bytes");
    QV_FUZZ_CHECK(returnValue.IsEqual(response->GetReturnValue()), "another return value");
    for (uint32_t i = 0; i < count; ++i) {
        QV_FUZZ_CHECK(parameters[i].IsEqual(response->GetParameter(i)), "another parameter");
    }
    for (uint32_t i = count; i <= kMaxParameters; ++i) {
        QV_FUZZ_CHECK(parameters[i].IsEqual(kBefore[i]), "a parameter past the count was changed");
    }
    return 0;
}
