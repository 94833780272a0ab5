// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/Utf8ToWide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qv/zil/Exceptions.h"

namespace qv {
namespace zil {
namespace {

using exception::BufferOverflow;
using exception::InvalidArgument;
using exception::InvalidSequence;

// Bytes in a heap block of exactly their size, so that a read past the end is caught
// by the address sanitizer.
std::vector<char> Bytes(const std::string& text) {
    // The vector owns exactly text.size() bytes, with no terminator after them.
    return std::vector<char>(text.begin(), text.end());
}

// Decodes sequence after sequence with DecodeOne alone: the reference the fast range
// converter must agree with. Stops at a rejected sequence and reports where.
struct Reference {
    // These are the code points decoded before the decoder stopped.
    std::vector<uint32_t> codePoints;
    // This is the number of bytes advanced, which stops at the start of a rejected sequence. It
    // matches where ConvertRange leaves input.
    size_t consumed = 0;
    bool rejected = false;
};

// room plays the part of the output's size. The loop stops once that many code points are held, as
// ConvertRange stops when its output is full.
Reference DecodeByOne(const std::vector<char>& bytes, size_t room = SIZE_MAX) {
    Reference result;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end && result.codePoints.size() < room) {
        wchar_t out = 0;
        try {
            // On a throw, p is not advanced, so consumed points at the rejected sequence.
            p += Utf8ToWide::DecodeOne(p, end, &out, false);
        } catch (const InvalidSequence&) {
            result.rejected = true;
            break;
        }
        result.codePoints.push_back(static_cast<uint32_t>(out));
    }
    result.consumed = static_cast<size_t>(p - bytes.data());
    return result;
}

// Accepted forms at every length's bounds are in WideToUtf8_test (both directions).
TEST(Utf8ToWideTest, RejectsStrayOverLongImpossibleAndCutShortForms) {
    // These cover a stray continuation byte, overlong leads 0xC0 and 0xC1, and second bytes below
    // each long form's minimum (0xA0, 0x90, 0x88 and 0x84). 0xFE and 0xFF can never start a
    // sequence.
    std::vector<std::string> rejected = {"\x80",
                                         "\xBF\x41",
                                         "\xC0\x80",
                                         "\xC1\xBF",
                                         "\xE0\x9F\xBF",
                                         "\xE0\x80\x80",
                                         "\xF0\x8F\xBF\xBF",
                                         "\xF8\x87\xBF\xBF\xBF",
                                         "\xFC\x83\xBF\xBF\xBF\xBF",
                                         "\xFE\x80\x80\x80\x80\x80\x80",
                                         "\xFF"};
    const std::string valid[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80"};
    for (const std::string& sequence : valid) {
        // For a sequence of length L, this adds L - 1 cut-short copies and 3(L - 1) copies with
        // one byte replaced. For "\xC3\xA9" it adds "\xC3", "\xC3\x41", "\xC3\xC0" and "\xC3\xFF".
        for (size_t i = 1; i < sequence.size(); ++i) {
            rejected.push_back(sequence.substr(0, i));  // cut short by the end
            for (const char bad : {'\x41', '\xC0', '\xFF'}) {
                std::string broken = sequence;  // not a continuation byte
                broken[i] = bad;
                rejected.push_back(broken);
            }
        }
    }
    for (const std::string& text : rejected) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // Text before the sequence takes the fast paths up to it.
        const std::vector<char> bytes = Bytes(std::string(20, 'a') + text);
        const char* const end = bytes.data() + bytes.size();
        // at is where the bad sequence starts. Because the vector ends right after it, a cut-short
        // sequence meets the real end of the heap block.
        const char* const at = end - text.size();
        wchar_t out = 0;
        EXPECT_THROW(Utf8ToWide::DecodeOne(at, end, &out, false), InvalidSequence);
        EXPECT_THROW(Utf8ToWide::Count(bytes.data(), end), InvalidSequence);
        // One element per input byte is always enough room, so the conversion can only stop at the
        // bad sequence. The '#' filler shows what was written.
        std::vector<wchar_t> wide(bytes.size(), L'#');
        const char* input = bytes.data();
        try {
            Utf8ToWide::ConvertAll(input, end, wide.data(), wide.data() + wide.size());
            ADD_FAILURE() << "accepted";
        } catch (const InvalidSequence& e) {
            // The exception records the file that threw it, which shows the error came from the
            // converter itself.
            EXPECT_STREQ("qv/zil/Utf8ToWide.cpp", e.file);
        }
        EXPECT_EQ(at, input) << "input stops after the last sequence converted";
        // The 20 ASCII code points before the bad sequence must have been stored.
        EXPECT_EQ(std::wstring(20, L'a'), std::wstring(wide.data(), 20));
    }
}

TEST(Utf8ToWideTest, SingleSequencesRangesAndTheirEdges) {
    // These are 11 bytes and 5 code points: the euro sign (3 bytes), A, e-acute (2 bytes), an
    // emoji (4 bytes) and z.
    const std::vector<char> bytes = Bytes(u8"\u20acA\u00e9\U0001F600z");
    const char* const end = bytes.data() + bytes.size();
    wchar_t out = L'#';
    EXPECT_EQ(3u, Utf8ToWide::DecodeOne(bytes.data(), end, &out, true));
    EXPECT_EQ(L'#', out) << "measuring stores nothing";
    EXPECT_THROW(Utf8ToWide::DecodeOne(bytes.data(), end, nullptr, false), InvalidArgument);
    // An empty range throws rather than storing 0, unlike DecodeNext below.
    EXPECT_THROW(Utf8ToWide::DecodeOne(end, end, &out, false), InvalidSequence);
    EXPECT_EQ(bytes.data() + 3, Utf8ToWide::DecodeNext(bytes.data(), end, out));
    EXPECT_EQ(0x20ACu, static_cast<uint32_t>(out));
    EXPECT_EQ(end, Utf8ToWide::DecodeNext(end, end, out));
    EXPECT_EQ(0, out) << "empty input gives 0";
    EXPECT_EQ(5u, Utf8ToWide::Count(bytes.data(), end));
    EXPECT_EQ(0u, Utf8ToWide::Count(nullptr, end));

    wchar_t wide[8];
    const char* input = bytes.data();
    EXPECT_THROW(Utf8ToWide::ConvertRange(input, end, nullptr, nullptr), InvalidArgument);
    // An output range whose start lies past its end is rejected.
    EXPECT_THROW(Utf8ToWide::ConvertRange(input, end, wide + 1, wide), InvalidArgument);
    const char* none = nullptr;
    // Null input converts nothing, so ConvertAll does not throw even though nothing was read.
    EXPECT_EQ(0u, Utf8ToWide::ConvertAll(none, nullptr, wide, wide + 8));
    // With zero room, nothing is converted and input does not move.
    EXPECT_EQ(0u, Utf8ToWide::ConvertRange(input, end, wide, wide));
    EXPECT_EQ(bytes.data(), input);
    // The rest of the room: FastPathsAgreeWithTheSequenceDecoderOnRandomText.
    EXPECT_THROW(Utf8ToWide::ConvertAll(input, end, wide, wide + 4), BufferOverflow);
    EXPECT_EQ(end - 1, input) << "everything that fitted was converted";
}

// Text made of pieces that exercise every path: ASCII runs long enough for whole blocks,
// runs of two- and three-byte sequences, long forms, and now and then a bad or cut one.
std::vector<char> RandomText(std::mt19937& random) {
    // The pieces include 5- and 6-byte forms and the bytes ED A0 80, all of which this decoder
    // accepts. There are also ASCII runs of 20 bytes, longer than one 16-byte block.
    static const std::vector<std::string> pieces = {"a",
                                                    "hello world, ",
                                                    "0123456789abcdefghij",
                                                    u8"\u00e9",
                                                    u8"\u00df\u00fc",
                                                    u8"\u4e2d\u6587\u5b57",
                                                    u8"\u0800",
                                                    u8"\uffff",
                                                    u8"\U0001F600",
                                                    u8"\U0010FFFF",
                                                    "\xF8\x88\x80\x80\x80",
                                                    "\xFD\xBF\xBF\xBF\xBF\xBF",
                                                    "\xED\xA0\x80"};
    // The bad pieces are stray, overlong, cut-short and broken forms. A cut-short piece may still
    // complete with the bytes that follow it.
    static const std::vector<std::string> bad = {
        "\x80", "\xC0\xAF", "\xC1\xBF",         "\xE0\x9F\xBF",
        "\xFE", "\xE2\x82", "\xF0\x8F\xBF\xBF", "\xC3\x41"};
    std::vector<char> bytes;
    // The text has 0 to 23 pieces, so it can be empty.
    for (uint32_t i = random() % 24; i > 0; --i) {
        const std::string& piece =
            random() % 40 == 0 ? bad[random() % bad.size()] : pieces[random() % pieces.size()];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    if (random() % 8 == 0 && !bytes.empty()) {
        // resize only shrinks here, to a random length below the current size.
        bytes.resize(random() % bytes.size());  // may cut a sequence short
    }
    return bytes;
}

TEST(Utf8ToWideTest, FastPathsAgreeWithTheSequenceDecoderOnRandomText) {
    // A fixed seed makes every round repeat from run to run.
    std::mt19937 random(20240611);
    int rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::vector<char> bytes = RandomText(random);
        const char* const end = bytes.data() + bytes.size();
        // One round in four caps the room at 0 to bytes.size() elements. Otherwise the room is
        // bytes.size(), which is never fewer than the code points.
        const size_t room = random() % 4 == 0 ? random() % (bytes.size() + 1) : bytes.size();
        const Reference expected = DecodeByOne(bytes, room);
        rejected += expected.rejected;

        // One element past room stays '#', to catch stores past outputEnd.
        std::vector<wchar_t> wide(room + 1, L'#');
        const char* input = bytes.data();
        bool threw = false;
        uint32_t written = 0;
        try {
            written = Utf8ToWide::ConvertRange(input, end, wide.data(), wide.data() + room);
        } catch (const InvalidSequence&) {
            threw = true;
            // A throw loses ConvertRange's count. The header says the code points before the bad
            // sequence are stored, so the count from the reference is used to check them.
            written = static_cast<uint32_t>(expected.codePoints.size());
        }
        ASSERT_EQ(expected.rejected, threw) << "round " << round;
        ASSERT_EQ(expected.consumed, static_cast<size_t>(input - bytes.data())) << round;
        ASSERT_EQ(expected.codePoints.size(), written) << round;
        for (size_t i = 0; i < written; ++i) {
            ASSERT_EQ(expected.codePoints[i], static_cast<uint32_t>(wide[i])) << round;
        }
        EXPECT_EQ(L'#', wide[room]) << "nothing written past the output's end";

        // Count has no room limit, so it is compared only when room is full size. With less room,
        // the reference can stop before a bad sequence that Count would reach.
        if (room == bytes.size() && expected.rejected) {
            EXPECT_THROW(Utf8ToWide::Count(bytes.data(), end), InvalidSequence);
        } else if (room == bytes.size()) {
            EXPECT_EQ(expected.codePoints.size(), Utf8ToWide::Count(bytes.data(), end));
        }
    }
    // Of the 3000 rounds, more than 100 and fewer than 2900 must be rejected, so that both
    // outcomes are tested.
    EXPECT_GT(rejected, 100) << "the generator must produce both kinds of text";
    EXPECT_LT(rejected, 2900);
}

}  // namespace
}  // namespace zil
}  // namespace qv
