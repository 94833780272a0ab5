// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The byte forms of the registry protocol: items, status records, messages, and the parser.
#include "rpc/Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "qv/zil/Exceptions.h"
#include "rpc/ParseMessage.h"
#include "rpc/RequestMessage.h"
#include "rpc/ResponseMessage.h"
#include "rpc/StatusRecordWire.h"

namespace qv::portableRegistry::rpc {
namespace {

using variable::remoteconfig::ArgumentList;
using variable::remoteconfig::StatusEntries;
using variable::remoteconfig::StatusEntry;
using variable::remoteconfig::StatusRecord;
using zil::ByteString;
using zil::WideString;
using zil::exception::BufferOverflow;
using zil::exception::DeserializationError;
using Bytes = std::vector<unsigned char>;
using Chars = std::vector<char>;

// What a writer puts into a buffer of exactly `size` bytes (it must fill it).
Bytes Written(uint32_t size, const std::function<void(char*&, const char*)>& write) {
    std::vector<char> buffer(size);
    char* cursor = buffer.data();
    write(cursor, buffer.data() + size);
    EXPECT_EQ(cursor, buffer.data() + size);
    return Bytes(buffer.begin(), buffer.end());
}

// Runs a reader over `bytes`; true when it consumed them all.
bool ReadAll(const Bytes& bytes, const std::function<void(const char*&, const char*)>& read) {
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    const char* cursor = begin;
    read(cursor, begin + bytes.size());
    return cursor == begin + bytes.size();
}

Bytes StatusBytes(const StatusRecord& record) {
    return Written(StatusRecordWire::Size(record), [&](char*& cursor, const char* end) {
        StatusRecordWire::Write(record, cursor, end);
    });
}

TEST(Wire, NarrowStringBytesAndRejects) {
    const auto narrow = [](const ByteString& text) {
        return Written(Wire::NarrowSize(text), [&](char*& cursor, const char* end) {
            Wire::WriteNarrow(text, cursor, end);
        });
    };
    EXPECT_EQ(narrow("abc"), (Bytes{4, 0, 0, 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(narrow(""), (Bytes{1, 0, 0, 0, 0}));
    ByteString read("old");
    EXPECT_TRUE(ReadAll(narrow(ByteString("a\0b", 3)), [&](const char*& cursor, const char* end) {
        Wire::ReadNarrow(read, cursor, end);
    }));
    EXPECT_TRUE(read == ByteString("a\0b", 3));  // embedded NULs survive

    // Length 0, a missing terminator (reported as the string type's own failure), and a
    // length beyond the input (or a cut input) are refused and leave the target alone.
    const std::pair<Bytes, const char*> rejects[] = {{{0, 0, 0, 0, 0}, nullptr},
                                                     {{2, 0, 0, 0, 'x', 'y'}, "qv/zil/StringBase"},
                                                     {{9, 0, 0, 0, 'x', 0}, nullptr},
                                                     {{9, 0, 0}, nullptr}};
    for (const auto& [bytes, file] : rejects) {
        try {
            ReadAll(bytes, [&](const char*& cursor, const char* end) {
                Wire::ReadNarrow(read, cursor, end);
            });
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const DeserializationError& e) {
            EXPECT_STREQ(e.file, file ? file : e.file);
        }
    }
    EXPECT_TRUE(read == ByteString("a\0b", 3));

    // One byte short of room, or a cursor past the end: nothing is written.
    char small[8];
    char* out = small;
    EXPECT_THROW(Wire::WriteNarrow("abc", out, small + 7), BufferOverflow);
    EXPECT_EQ(out, small);
    EXPECT_THROW(Wire::WriteNarrow("", out, small + 4), BufferOverflow);
    out = small + 6;
    EXPECT_THROW(Wire::WriteNarrow("", out, small + 5), BufferOverflow);
    EXPECT_THROW(Wire::WriteField("x", 0, out, small + 5), BufferOverflow);
}

TEST(Wire, WideStringBytesAndRejects) {
    const WideString text(L"a\u00e9\u20ac");  // 1 + 2 + 3 UTF-8 bytes
    const Bytes bytes = Written(Wire::WideSize(text), [&](char*& cursor, const char* end) {
        Wire::WriteWide(text, cursor, end);
    });
    EXPECT_EQ(bytes, (Bytes{6, 0, 0, 0, 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    WideString read;
    const auto readWide = [&](const char*& cursor, const char* end) {
        Wire::ReadWide(read, cursor, end);
    };
    EXPECT_TRUE(ReadAll(bytes, readWide));
    EXPECT_TRUE(read == text);
    EXPECT_EQ(Written(4, [](char*& cursor,
                            const char* end) { Wire::WriteWide(WideString(), cursor, end); }),
              (Bytes{0, 0, 0, 0}));
    char four[4];
    char* cursor = four;
    EXPECT_THROW(Wire::WriteWide(text, cursor, four + 4), BufferOverflow);
    EXPECT_THROW(ReadAll({2, 0, 0, 0, 0xC3, 0x41}, readWide), zil::exception::InvalidSequence);
    EXPECT_THROW(ReadAll({5, 0, 0, 0, 'a'}, readWide), DeserializationError);
    EXPECT_TRUE(read == text);
}

TEST(Wire, StringListBytesAndCounts) {
    const auto list = [](const ArgumentList& values) {
        return Written(Wire::StringListSize(values), [&](char*& cursor, const char* end) {
            Wire::WriteStringList(values, cursor, end);
        });
    };
    EXPECT_EQ(list(ArgumentList{}), (Bytes{0, 0, 0, 0}));
    const Bytes bytes = list(ArgumentList{"ab", ""});
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0, 1, 0, 0, 0, 0}));
    ArgumentList read{"keep"};
    const auto readList = [&](const char*& cursor, const char* end) {
        Wire::ReadStringList(read, cursor, end);
    };
    EXPECT_TRUE(ReadAll(bytes, readList));
    EXPECT_EQ(read, (ArgumentList{"ab", ""}));
    // A count larger than the bytes left is refused before anything is allocated.
    EXPECT_THROW(ReadAll({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0}, readList), DeserializationError);
    EXPECT_EQ(read, (ArgumentList{"ab", ""}));
}

TEST(StatusRecordWire, BytesOfEmptyPartsAndRoundTrip) {
    StatusRecord minusOne;
    minusOne.code = -1;
    EXPECT_EQ(StatusBytes(minusOne), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A present but empty text and an empty entries list look like absent ones and are
    // read back as absent.
    StatusRecord empties;
    empties.code = 5;
    empties.text.reset(new WideString);
    empties.entries.reset(new StatusEntries);
    const Bytes bytes = StatusBytes(empties);
    EXPECT_EQ(bytes, (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    StatusRecord read;
    read.text.reset(new WideString(L"stale"));
    read.entries.reset(new StatusEntries(1));
    const auto readStatus = [&](const char*& cursor, const char* end) {
        StatusRecordWire::Read(read, cursor, end);
    };
    EXPECT_TRUE(ReadAll(bytes, readStatus));
    EXPECT_TRUE(read.code == 5 && !read.text && !read.entries);

    StatusRecord full;
    full.code = -356024;
    full.text.reset(new WideString(L"\u00e9"));
    full.entries.reset(new StatusEntries);
    full.entries->push_back(StatusEntry{7, nullptr});
    full.entries->push_back(StatusEntry{-2, std::unique_ptr<WideString>(new WideString(L"x"))});
    const Bytes fullBytes = StatusBytes(full);
    EXPECT_EQ(fullBytes,
              (Bytes{0x48, 0x91, 0xFA, 0xFF, 2, 0, 0,    0,    0xC3, 0xA9, 2, 0, 0, 0, 7,  0,
                     0,    0,    0,    0,    0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'x'}));
    EXPECT_TRUE(ReadAll(fullBytes, readStatus));
    EXPECT_EQ(read.code, -356024);
    ASSERT_TRUE(read.text && read.entries && read.entries->size() == 2u);
    EXPECT_TRUE(*read.text == WideString(L"\u00e9"));
    EXPECT_TRUE((*read.entries)[0].code == 7 && !(*read.entries)[0].text);
    ASSERT_TRUE((*read.entries)[1].text);
    EXPECT_TRUE(*(*read.entries)[1].text == WideString(L"x"));

    // The entries part is checked as a whole before any of it is written.
    std::vector<char> tight(fullBytes.size() - 1, 0x55);
    char* out = tight.data();
    EXPECT_THROW(StatusRecordWire::Write(full, out, tight.data() + tight.size()), BufferOverflow);
    EXPECT_EQ(static_cast<unsigned char>(tight[10]), 0x55);
}

TEST(StatusRecordWire, FailurePartWayKeepsWhatWasRead) {
    StatusRecord record;
    record.code = 9;
    record.entries.reset(new StatusEntries(3));
    const auto readStatus = [&](const char*& cursor, const char* end) {
        StatusRecordWire::Read(record, cursor, end);
    };
    // Code -3, text "t", then an entry count of 100 with only 8 bytes after it.
    EXPECT_THROW(
        ReadAll({0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 't', 100, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
                readStatus),
        DeserializationError);
    EXPECT_EQ(record.code, -3);
    ASSERT_TRUE(record.text && record.entries);
    EXPECT_TRUE(*record.text == WideString(L"t"));
    EXPECT_EQ(record.entries->size(), 3u);
    // Fewer than 4 bytes where a part should start.
    EXPECT_THROW(ReadAll({1, 0, 0, 0, 0, 0}, readStatus), DeserializationError);
    EXPECT_EQ(record.code, 1);
}

// The frame of a message: its length (these 4 bytes included), then the message.
Chars Frame(const Message& message) {
    Chars buffer(message.GetSerializedSize() + 4);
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
Chars Response(uint16_t version, uint32_t kind, uint32_t count) {
    ResponseMessage response(version);
    response.SetReturnValue("rv");
    Chars frame = Frame(WithStrings(response, std::vector<ByteString>(count, ByteString("p"))));
    frame[6] = static_cast<char>(kind);  // kind sits after length and version
    return frame;
}

// Reads the message part of a frame, `cut` bytes short, into `message`.
void Read(Message& message, const Chars& frame, uint32_t cut = 0) {
    const char* cursor = frame.data() + 4;
    message.Deserialize(cursor, frame.data() + frame.size() - cut);
}

std::unique_ptr<Message> Parse(const Chars& frame, StatusRecord& status) {
    const char* cursor = frame.data() + 4;
    return ParseMessage(cursor, frame.data() + frame.size(), status);
}

// The request frame the client writes is pinned whole by the sender's test.
// Copies own their texts: a copy must outlive the record it came from.
TEST(StatusRecord, CopiesAreDeepAndClearDropsAll) {
    StatusRecord record;
    record.code = -314730;
    record.text.reset(new WideString(L"t"));
    record.entries.reset(new StatusEntries);
    record.entries->push_back(StatusEntry{7, nullptr});
    record.entries->push_back(StatusEntry{-2, std::unique_ptr<WideString>(new WideString(L"x"))});
    StatusRecord copy(record);
    StatusRecord assigned;
    assigned = record;
    const StatusRecord& same = assigned;
    assigned = same;
    record.Clear();
    EXPECT_TRUE(record.code == 0 && !record.text && !record.entries);
    for (const StatusRecord* each : {&copy, &assigned}) {
        ASSERT_TRUE(each->code == -314730 && each->text && each->entries);
        ASSERT_EQ(each->entries->size(), 2u);
        EXPECT_TRUE(*each->text == WideString(L"t") && !(*each->entries)[0].text);
        EXPECT_TRUE((*each->entries)[0].code == 7 && *(*each->entries)[1].text == WideString(L"x"));
    }
    const StatusRecord copyOfEmpty(record);
    EXPECT_TRUE(!copyOfEmpty.text && !copyOfEmpty.entries);
}

TEST(Message, FramesAreExact) {
    RequestMessage request;
    request.SetProcedureId(0);
    EXPECT_EQ(request.GetSerializedSize(), 19u);
    EXPECT_EQ(WithStrings(request, {"abc"}).GetSerializedSize(), 27u);
    EXPECT_EQ(Frame(request), (Chars{0x1F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,   0,   0,   0, 0,
                                     0,    0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}));
    ResponseMessage response;
    response.SetReturnValue("r");
    EXPECT_EQ(Frame(WithStrings(response, {""})),
              (Chars{30, 0, 0, 0, 0,   1, 1, 0, 0, 0, 1, 0, 0, 0, 0,
                     2,  0, 0, 0, 'r', 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// A response read as a request, the reverse, and a cut parameter are refused, and the
// objects keep what they held.
TEST(Message, DeserializeChecksKindAndLengthAndKeepsOldContents) {
    RequestMessage request;
    request.SetProcedureId(3);
    const Chars frame = Frame(WithStrings(request, {"x", "y"}));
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
    for (const Chars& malformed : {Response(0x0100, 1, 6), Chars{0, 0, 0, 0, 0, 1, 1, 0, 0}}) {
        status.code = 7;
        status.text.reset(new zil::WideString(L"dropped"));
        EXPECT_FALSE(Parse(malformed, status));
        EXPECT_EQ(status.code, kMalformedAnswer);
        EXPECT_FALSE(status.text);
    }

    status.code = -5;
    const Chars good = Response(0x0100, 1, 1);
    const char* cursor = good.data() + 4;
    EXPECT_FALSE(ParseMessage(cursor, good.data() + good.size(), status));
    EXPECT_EQ(cursor, good.data() + 4);
    EXPECT_EQ(status.code, -5);
}

}  // namespace
}  // namespace qv::portableRegistry::rpc
