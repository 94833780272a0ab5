// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "qv/zil/Exceptions.h"
#include "rpc/ParseMessage.h"
#include "rpc/RequestMessage.h"
#include "rpc/ResponseMessage.h"
#include "rpc/Wire.h"

namespace qv::portableRegistry::rpc {
namespace {

using variable::remoteconfig::StatusRecord;
using zil::ByteString;
using zil::exception::DeserializationError;
using Bytes = std::vector<char>;

// The frame of a message: its length (these 4 bytes included), then the message.
Bytes Frame(const Message& message) {
    Bytes buffer(message.GetSerializedSize() + 4);
    Wire::PokeUInt32(static_cast<uint32_t>(buffer.size()), buffer.data());
    char* cursor = buffer.data() + 4;
    message.Serialize(cursor, buffer.data() + buffer.size());
    EXPECT_EQ(cursor, buffer.data() + buffer.size());
    return buffer;
}

template <typename M>
M& WithStrings(M&& message, const std::vector<ByteString>& values) {
    ParameterArray* holder = ParameterArray::Create(static_cast<uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), holder->Strings());
    message.SetParameters(holder, static_cast<uint32_t>(values.size()));
    return message;
}

// A response frame with `count` parameters "p" whose kind is rewritten to `kind`.
Bytes Response(uint16_t version, uint32_t kind, uint32_t count) {
    ResponseMessage response(version);
    response.SetReturnValue("rv");
    Bytes frame = Frame(WithStrings(response, std::vector<ByteString>(count, ByteString("p"))));
    frame[6] = static_cast<char>(kind);  // kind sits after length and version
    return frame;
}

// Reads the message part of a frame, `cut` bytes short, into `message`.
void Read(Message& message, const Bytes& frame, uint32_t cut = 0) {
    const char* cursor = frame.data() + 4;
    message.Deserialize(cursor, frame.data() + frame.size() - cut);
}

std::unique_ptr<Message> Parse(const Bytes& frame, StatusRecord& status) {
    const char* cursor = frame.data() + 4;
    return ParseMessage(cursor, frame.data() + frame.size(), status);
}

// The request frame the client writes is pinned whole by the sender's test.
TEST(Message, FramesAreExact) {
    RequestMessage request;
    request.SetProcedureId(0);
    EXPECT_EQ(request.GetSerializedSize(), 19u);
    EXPECT_EQ(WithStrings(request, {"abc"}).GetSerializedSize(), 27u);
    EXPECT_EQ(Frame(request), (Bytes{0x1F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,   0,   0,   0, 0,
                                     0,    0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}));
    ResponseMessage response;
    response.SetReturnValue("r");
    EXPECT_EQ(Frame(WithStrings(response, {""})),
              (Bytes{30, 0, 0, 0, 0,   1, 1, 0, 0, 0, 1, 0, 0, 0, 0,
                     2,  0, 0, 0, 'r', 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// A response read as a request, the reverse, and a cut parameter are refused, and the
// objects keep what they held.
TEST(Message, DeserializeChecksKindAndLengthAndKeepsOldContents) {
    RequestMessage request;
    request.SetProcedureId(3);
    const Bytes frame = Frame(WithStrings(request, {"x", "y"}));
    RequestMessage read;
    Read(read, frame);
    EXPECT_EQ(read.GetProcedureId(), 3);
    ASSERT_EQ(read.GetParameterCount(), 2u);
    EXPECT_TRUE(read.GetParameter(1) == ByteString("y"));

    EXPECT_THROW(Read(read, Response(0x0100, 1, 1)), DeserializationError);
    EXPECT_THROW(Read(read, frame, 1), DeserializationError);
    EXPECT_EQ(read.GetProcedureId(), 3);
    EXPECT_EQ(read.GetParameterCount(), 2u);
    ResponseMessage asResponse;
    asResponse.SetReturnValue("keep");
    EXPECT_THROW(Read(asResponse, frame), DeserializationError);
    EXPECT_TRUE(asResponse.GetReturnValue() == ByteString("keep"));
}

// ParseMessage picks the class by the kind and reads versions up to 0x0100 and up to 5
// parameters; a newer version or another kind gives nothing and leaves the record alone;
// malformed input sets -314898 (dropping the text); a negative code makes it read nothing.
TEST(ParseMessage, PicksClassByKindAndRefusesTheRest) {
    StatusRecord status;
    std::unique_ptr<Message> message = Parse(Response(0x0100, 1, 5), status);
    ASSERT_TRUE(message);
    EXPECT_EQ(static_cast<ResponseMessage&>(*message).GetParameterCount(), 5u);
    EXPECT_TRUE(static_cast<ResponseMessage&>(*message).GetReturnValue() == ByteString("rv"));
    message = Parse(Response(0, 1, 0), status);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetVersion(), 0u);
    RequestMessage request;
    message = Parse(Frame(request), status);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetKind(), 0u);
    EXPECT_EQ(status.code, 0);

    status.code = 7;
    status.text.reset(new zil::WideString(L"kept"));
    EXPECT_FALSE(Parse(Response(0x0101, 1, 1), status));
    EXPECT_FALSE(Parse(Response(0x0100, 2, 1), status));
    EXPECT_TRUE(status.code == 7 && status.text);
    for (const Bytes& malformed : {Response(0x0100, 1, 6), Bytes{0, 0, 0, 0, 0, 1, 1, 0, 0}}) {
        status.code = 7;
        status.text.reset(new zil::WideString(L"dropped"));
        EXPECT_FALSE(Parse(malformed, status));
        EXPECT_EQ(status.code, kMalformedAnswer);
        EXPECT_FALSE(status.text);
    }

    status.code = -5;
    const Bytes good = Response(0x0100, 1, 1);
    const char* cursor = good.data() + 4;
    EXPECT_FALSE(ParseMessage(cursor, good.data() + good.size(), status));
    EXPECT_EQ(cursor, good.data() + 4);
    EXPECT_EQ(status.code, -5);
}

}  // namespace
}  // namespace qv::portableRegistry::rpc
