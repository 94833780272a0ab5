// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/WideToUtf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qv/zil/Exceptions.h"
#include "qv/zil/Utf8ToWide.h"

namespace qv {
namespace zil {
namespace {

using exception::BufferOverflow;
using exception::InvalidArgument;

// Code points are given as unsigned values: wchar_t is signed on some targets.
wchar_t Wide(uint32_t value) { return static_cast<wchar_t>(value); }

std::vector<wchar_t> WideText(std::initializer_list<uint32_t> values) {
    std::vector<wchar_t> text;
    for (const uint32_t value : values) {
        text.push_back(Wide(value));
    }
    return text;
}

// The bytes EncodeOne writes for value, or the negative result as text.
std::string Encoded(uint32_t value) {
    char out[8];
    const int32_t length = WideToUtf8::EncodeOne(out, out + sizeof(out), Wide(value), false);
    return length < 0 ? "error " + std::to_string(length) : std::string(out, length);
}

// Every length's bounds, both ways: the encoder writes exactly these bytes and the
// decoder, given them with a byte more, reads them back as the value.
TEST(WideToUtf8Test, EveryLengthAtItsBoundsBothWays) {
    const struct {
        uint32_t value;
        std::string bytes;
    } rows[] = {{0, std::string(1, '\0')},
                {0x7F, "\x7F"},
                {0x80, "\xC2\x80"},
                {0x7FF, "\xDF\xBF"},
                {0x800, "\xE0\xA0\x80"},
                {0x1000, "\xE1\x80\x80"},  // the over-long limits bind the smallest lead only
                {0xD800, "\xED\xA0\x80"},  // surrogates like any other value
                {0xDFFF, "\xED\xBF\xBF"},
                {0xFFFF, "\xEF\xBF\xBF"},
                {0x10000, "\xF0\x90\x80\x80"},
                {0x40000, "\xF1\x80\x80\x80"},
                {0x110000, "\xF4\x90\x80\x80"},
                {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
                {0x200000, "\xF8\x88\x80\x80\x80"},
                {0x1000000, "\xF9\x80\x80\x80\x80"},
                {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
                {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
                {0x40000000, "\xFD\x80\x80\x80\x80\x80"},
                {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.bytes, Encoded(row.value));
        std::vector<char> more(row.bytes.begin(), row.bytes.end());
        more.push_back('\xC3');
        wchar_t out = L'x';
        EXPECT_EQ(row.bytes.size(),
                  Utf8ToWide::DecodeOne(more.data(), more.data() + more.size(), &out, false));
        EXPECT_EQ(row.value, static_cast<uint32_t>(out));
    }
    EXPECT_EQ("error -1", Encoded(0x80000000));
    EXPECT_EQ("error -1", Encoded(0xFFFFFFFF));
}

// EncodeOne needs room only when writing; Measure counts one byte for the "?" of a value
// that cannot be encoded; the range converters stop where the room ends (the room in
// general: FastPathsAgreeWithEncodeOneForEveryRoom).
TEST(WideToUtf8Test, SingleValuesMeasureAndRangesAtTheirEdges) {
    char out[6] = {'#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(WideToUtf8::kNoRoom, WideToUtf8::EncodeOne(out, out + 2, Wide(0x20AC), false));
    EXPECT_EQ(std::string(6, '#'), std::string(out, 6)) << "nothing written without room";
    EXPECT_EQ(WideToUtf8::kNoRoom, WideToUtf8::EncodeOne(nullptr, nullptr, L'a', false));
    EXPECT_EQ(6, WideToUtf8::EncodeOne(nullptr, nullptr, Wide(0x7FFFFFFF), true));
    EXPECT_EQ(WideToUtf8::kCannotEncode, WideToUtf8::EncodeOne(out, out, Wide(0x80000000), true));

    const std::vector<wchar_t> text = WideText({'a', 0xE9, 0x80000000, 0x7FFFFFFF});
    const wchar_t* const begin = text.data();
    const wchar_t* const end = begin + text.size();
    EXPECT_EQ(1u + 2 + 1 + 6, WideToUtf8::Measure(begin, end));
    EXPECT_EQ(0u, WideToUtf8::Measure(nullptr, end));
    EXPECT_EQ(0u, WideToUtf8::Measure(end, begin));
    char room[16] = {};
    const wchar_t* input = begin;
    EXPECT_THROW(WideToUtf8::ConvertRange(input, end, nullptr, nullptr), InvalidArgument);
    EXPECT_THROW(WideToUtf8::ConvertRange(input, end, room + 1, room), InvalidArgument);
    EXPECT_EQ(0u, WideToUtf8::ConvertRange(input, input, room, room + 8));
    const wchar_t* none = nullptr;
    EXPECT_EQ(0u, WideToUtf8::ConvertAll(none, nullptr, room, room + 8));
    EXPECT_THROW(WideToUtf8::ConvertAll(input, end, room, room + 9), BufferOverflow);
    EXPECT_EQ(begin + 3, input) << "everything that fitted was converted";
}

TEST(WideToUtf8Test, NewArraysBothWaysKeepEmbeddedZerosAndTakeNullAsEmpty) {
    EXPECT_EQ('\0', WideToUtf8::ToNewArray(nullptr, nullptr)[0]);
    EXPECT_EQ(0, Utf8ToWide::ToNewArray(nullptr, 5)[0]);
    const std::vector<wchar_t> text = WideText({'z', 0xFC, 0, 0x4E2D, 0x80000000, 0x1F600});
    const std::unique_ptr<char[]> bytes = WideToUtf8::ToNewArray(text.data(), text.data() + 6);
    const std::string expected("z\xC3\xBC\0\xE4\xB8\xAD?\xF0\x9F\x98\x80", 12);
    EXPECT_EQ(expected, std::string(bytes.get(), 12));
    const std::unique_ptr<wchar_t[]> wide = Utf8ToWide::ToNewArray(bytes.get(), 12);
    EXPECT_EQ(std::wstring(L"z\u00FC") + L'\0' + L"\u4E2D?\U0001F600", std::wstring(wide.get(), 6));
}

// Encodes text with EncodeOne alone into room bytes: the reference for the fast paths.
std::string EncodeByOne(const std::vector<wchar_t>& text, size_t room, size_t& consumed) {
    std::string result;
    consumed = 0;
    for (const wchar_t element : text) {
        char out[6];
        int32_t length = WideToUtf8::EncodeOne(out, out + sizeof(out), element, false);
        if (length < 0) {
            out[0] = '?';
            length = 1;
        }
        if (result.size() + length > room) {
            break;
        }
        result.append(out, length);
        ++consumed;
    }
    return result;
}

// A random code point whose encoded length is uniformly 1 to 6 bytes.
uint32_t RandomCodePoint(std::mt19937& random) {
    static const uint32_t bounds[] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000, 0x80000000};
    const uint32_t length = random() % 6;
    return bounds[length] + random() % (bounds[length + 1] - bounds[length]);
}

TEST(WideToUtf8Test, FastPathsAgreeWithEncodeOneForEveryRoom) {
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        // ASCII runs of random length around the block size, between other code points.
        std::vector<wchar_t> text;
        while (text.size() < 60) {
            text.insert(text.end(), random() % 40, L'a' + static_cast<wchar_t>(random() % 26));
            const uint32_t kind = random() % 4;
            text.push_back(Wide(kind == 0   ? 0xE9
                                : kind == 1 ? 0x4E2D
                                : kind == 2 ? 0x80000000 + random() % 5
                                            : RandomCodePoint(random)));
        }
        const size_t room = random() % (4 * text.size());
        size_t consumed = 0;
        const std::string expected = EncodeByOne(text, room, consumed);

        std::vector<char> out(room + 1, '#');
        const wchar_t* input = text.data();
        const uint32_t written = WideToUtf8::ConvertRange(input, text.data() + text.size(),
                                                          out.data(), out.data() + room);
        ASSERT_EQ(expected, std::string(out.data(), written)) << "round " << round;
        ASSERT_EQ(consumed, static_cast<size_t>(input - text.data())) << "round " << round;
        ASSERT_EQ(expected.size(), WideToUtf8::Measure(text.data(), text.data() + text.size(),
                                                       static_cast<uint32_t>(room)));
        ASSERT_EQ('#', out[room]);
    }
}

}  // namespace
}  // namespace zil
}  // namespace qv
