// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/IConv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv/zil/Exceptions.h"
#include "qv/zil/osdep/IConvDescriptor.h"
#include "qv/zil/osdep/testing/RunThreads.h"

namespace qv {
namespace zil {
namespace osdep {
namespace {

using exception::InvalidArgument;
using exception::InvalidLocale;
using exception::OutOfRange;

// Wide text from code points given as unsigned values: wchar_t is signed on some targets.
std::wstring Wide(std::initializer_list<uint32_t> values) {
    std::wstring text;
    for (const uint32_t value : values) {
        text.push_back(static_cast<wchar_t>(value));
    }
    return text;
}

// Wide text as unsigned code points, comparable on every target.
std::vector<uint32_t> CodePoints(const wchar_t* begin, const wchar_t* end) {
    std::vector<uint32_t> result;
    for (const wchar_t* p = begin; p < end; ++p) {
        result.push_back(static_cast<uint32_t>(*p));
    }
    return result;
}

std::vector<uint32_t> CodePoints(const wchar_t* text) {
    return CodePoints(text, text + wcslen(text));
}

// Converts with ample room and returns what was written.
std::vector<uint32_t> ToWide(const std::string& text, const char* charset) {
    std::vector<wchar_t> out(text.size() + 1);
    wchar_t* reached = out.data() + out.size();
    IConv::NarrowToWide(text.data(), text.data() + text.size(), charset, out.data(), reached);
    return CodePoints(out.data(), reached);
}

std::string ToNarrow(const std::wstring& text, const char* charset) {
    std::vector<char> out(4 * text.size() + 16);
    char* reached = out.data() + out.size();
    IConv::WideToNarrow(text.data(), text.data() + text.size(), out.data(), reached, charset);
    return std::string(out.data(), reached);
}

TEST(IConvTest, ConvertsBetweenNamedCharacterSetsAndWide) {
    const std::vector<uint32_t> mixed = {'a', 0xE9, 0x20AC, 0x1F600};
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(mixed, ToWide(utf8, "UTF-8"));
    EXPECT_EQ(utf8, ToNarrow(Wide({'a', 0xE9, 0x20AC, 0x1F600}), "UTF-8"));

    // Every Latin-1 byte is the code point of the same value, both ways.
    std::string latin1;
    std::vector<uint32_t> values;
    for (uint32_t byte = 1; byte < 256; ++byte) {
        latin1 += static_cast<char>(byte);
        values.push_back(byte);
    }
    EXPECT_EQ(values, ToWide(latin1, "ISO-8859-1"));
    EXPECT_EQ(latin1, ToNarrow(std::wstring(values.begin(), values.end()), "ISO-8859-1"));
    EXPECT_EQ(std::vector<uint32_t>({0x20AC}), ToWide("\xA4", "ISO-8859-15"));

    // Stateful sets end in their initial state (without the final reset, still shifted).
    EXPECT_EQ("\x1B$BF|K\\\x1B(B", ToNarrow(Wide({0x65E5, 0x672C}), "ISO-2022-JP"));
    EXPECT_EQ("+AOk-", ToNarrow(Wide({0xE9}), "UTF-7"));
}

// ASCII text into a set that keeps ASCII as it is is copied without iconv: the result
// must be what iconv gives, room and all, and any other set or name still goes to iconv.
TEST(IConvTest, AsciiTextConvertsAlikeWithAndWithoutIConv) {
    const std::wstring ascii = Wide({'o', 'p', '\0', 0x7F, '='});
    const std::string bytes("op\0\x7F=", 5);
    for (const char* set : {"UTF-8", "ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968", "", "UTF8",
                            "US-ASCII", "UTF-8//TRANSLIT", "ISO-8859-1//IGNORE"}) {
        EXPECT_EQ(bytes, ToNarrow(ascii, set)) << set;
        EXPECT_EQ(std::vector<uint32_t>({'o', 'p', 0, 0x7F, '='}), ToWide(bytes, set)) << set;
    }
    // Sets in which ASCII is not one byte each.
    EXPECT_EQ(std::string("o\0p\0", 4), ToNarrow(L"op", "UTF-16LE"));
    EXPECT_EQ(std::vector<uint32_t>({0x706F}), ToWide("op", "UTF-16LE"));
    EXPECT_EQ("\x96\x97", ToNarrow(L"op", "EBCDIC-US"));
    // Stops at the room like iconv, and one non-ASCII unit sends the whole text to iconv.
    char narrow[3] = {'#', '#', '#'};
    EXPECT_EQ(
        2u, IConv::WideToNarrowCount(ascii.data(), ascii.data() + 5, narrow, narrow + 2, "UTF-8"));
    EXPECT_EQ("op#", std::string(narrow, 3));
    EXPECT_EQ("a?", ToNarrow(Wide({'a', 0xE9}), "ANSI_X3.4-1968"));
    for (const char* unknown : {"ISO-8859-12", "ISO-8859-17", "ISO-8859-01", "ISO-8859-"}) {
        EXPECT_THROW(ToNarrow(L"a", unknown), InvalidLocale) << unknown;
    }
    EXPECT_EQ("a", ToNarrow(L"a", "ISO-8859-16"));
}

TEST(IConvTest, EachUnitThatCannotBeConvertedBecomesOneQuestionMark) {
    EXPECT_EQ("a?b", ToNarrow(Wide({'a', 0xE9, 'b'}), "US-ASCII"));
    // Surrogates and values of 32 bits are not characters for iconv; each wide element
    // is skipped whole.
    EXPECT_EQ("a??b", ToNarrow(Wide({'a', 0xD800, 0x80000000, 'b'}), "UTF-8"));

    const std::vector<uint32_t> q = {'a', '?', 'b'};
    EXPECT_EQ(q, ToWide(std::string({'a', '\xFF', 'b'}), "UTF-8"));
    EXPECT_EQ(q, ToWide(std::string({'a', '\xE9', 'b'}), "US-ASCII"));
    // A sequence cut short by the end: one "?" per byte skipped.
    EXPECT_EQ(std::vector<uint32_t>({'a', '?', '?'}), ToWide("a\xE2\x82", "UTF-8"));
}

// The output stops at the end of the room and is not terminated; a character too long for
// the room left is replaced like one that cannot be converted, so the cut is marked.
TEST(IConvTest, StopsAtTheEndOfTheRoomAndReportsThePositionReached) {
    wchar_t wide[4] = {L'#', L'#', L'#', L'#'};
    wchar_t* reached = wide + 2;
    IConv::NarrowToWide("abc", "abc" + 3, "UTF-8", wide, reached);
    EXPECT_EQ(std::vector<uint32_t>({'a', 'b', '#', '#'}), CodePoints(wide, wide + 4));
    EXPECT_EQ(wide + 2, reached);
    EXPECT_EQ(3u, IConv::NarrowToWideCount("abc", "abc" + 3, "UTF-8", wide, wide + 4));
    EXPECT_EQ(L'#', wide[3]);

    const std::wstring euros = Wide({0x20AC, 0x20AC});
    char narrow[6] = {'#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(
        4u, IConv::WideToNarrowCount(euros.data(), euros.data() + 2, narrow, narrow + 4, "UTF-8"));
    EXPECT_EQ("\xE2\x82\xAC?#", std::string(narrow, 5));
    EXPECT_EQ(
        3u, IConv::WideToNarrowCount(euros.data(), euros.data() + 2, narrow, narrow + 3, "UTF-8"));
}

TEST(IConvTest, UnknownCharacterSetThrowsInvalidLocaleEvenForEmptyText) {
    const char text[] = "abc";
    wchar_t wide[4];
    char narrow[4];
    const std::function<void()> forms[] = {
        [&] { IConv::NarrowToWideCount(text, text + 3, "NO-SUCH-SET", wide, wide + 4); },
        [&] { IConv::NarrowToWideCount(text, text, "NO-SUCH-SET", wide, wide + 4); },
        [&] { IConv::NarrowTextToWideNewArray(text, 10, "NO-SUCH-SET"); },
        [&] { IConv::WideToNarrowCount(L"a", L"a" + 1, narrow, narrow + 4, "NO-SUCH-SET"); },
        [&] { IConv::WideToNarrowCount(L"a", L"a", narrow, narrow, "NO-SUCH-SET"); }};
    for (const auto& form : forms) {
        try {
            form();
            ADD_FAILURE() << "no throw from form " << (&form - forms);
        } catch (const InvalidLocale& e) {
            EXPECT_STREQ("qv/zil/osdep/IConv.cpp", e.file);
        }
    }
    const unsigned cached = IConvDescriptor::CachedCount();
    EXPECT_FALSE(IConvDescriptor("NO-SUCH-SET", "WCHAR_T").IsOpen());
    EXPECT_EQ(cached, IConvDescriptor::CachedCount()) << "nothing to cache";
}

// New arrays end after the position reached; text given with a maximum length ends at its
// first 0 byte or at the maximum, whichever comes first.
TEST(IConvTest, NewArraysAreTerminatedAfterThePositionReached) {
    const std::string text =
        "gr\xC3\xBC\xC3\x9F"
        "e";
    EXPECT_EQ(std::vector<uint32_t>({'g', 'r', 0xFC, 0xDF, 'e'}),
              CodePoints(IConv::NarrowToWideNewArray(text.data(), text.data() + 7, "UTF-8").get()));
    EXPECT_EQ(0, IConv::NarrowToWideNewArray(nullptr, nullptr, "UTF-8")[0]);
    const char withZero[] = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(std::vector<uint32_t>({'a', 'b'}),
              CodePoints(IConv::NarrowTextToWideNewArray(withZero, 4, "UTF-8").get()));
    const char noZero[] = {'x', 'y'};  // never read beyond the maximum
    EXPECT_EQ(std::vector<uint32_t>({'x'}),
              CodePoints(IConv::NarrowTextToWideNewArray(noZero, 1, "UTF-8").get()));
    EXPECT_EQ(0, IConv::NarrowTextToWideNewArray(nullptr, 5, "UTF-8")[0]);
    // Four bytes per wide element are always enough for UTF-8 of real characters.
    const std::wstring wideText = Wide({0x1F600, 0x10FFFF, 'z'});
    EXPECT_STREQ("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBFz",
                 IConv::WideToNarrowNewArray(wideText.data(), wideText.data() + 3, "UTF-8").get());
    EXPECT_EQ('\0', IConv::WideToNarrowNewArray(nullptr, nullptr, "UTF-8")[0]);
}

TEST(IConvTest, RefusesBadRangesAndSizesThatDoNotFitThirtyTwoBits) {
    const char text[] = "abc";
    wchar_t wide[4];
    EXPECT_THROW(IConv::NarrowToWideCount(text + 2, text, "UTF-8", wide, wide + 4),
                 InvalidArgument);
    EXPECT_THROW(IConv::NarrowToWideCount(text, text + 3, "UTF-8", wide + 4, wide),
                 InvalidArgument);
    EXPECT_THROW(IConv::NarrowToWideCount(text, text + 3, "UTF-8", nullptr, wide), InvalidArgument);
    EXPECT_THROW(IConv::NarrowToWideNewArray(text + 1, text, "UTF-8"), InvalidArgument);

    // 2^30 input bytes need 2^30 + 1 wide elements, whose size in bytes does not fit in
    // 32 bits: refused before anything is allocated or read. The range is never read.
    static char block[16];
    const char* const far =
        reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(block) + 0x40000000u);
    EXPECT_THROW(IConv::NarrowToWideNewArray(block, far, "UTF-8"), OutOfRange);
}

// The descriptor cache: each test starts with it empty, so that what it gives back is
// cached whatever ran before in this process.
class IConvCacheTest : public ::testing::Test {
protected:
    void SetUp() override { IConvDescriptor::CloseCached(); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    // Converts with a borrowed descriptor; `flush` ends in the initial shift state.
    static std::string Convert(IConvDescriptor& descriptor, const std::wstring& text, bool flush) {
        char out[64];
        char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
        size_t inLeft = text.size() * sizeof(wchar_t);
        char* cursor = out;
        size_t outLeft = sizeof out;
        EXPECT_NE(static_cast<size_t>(-1),
                  iconv(descriptor.Get(), &in, &inLeft, &cursor, &outLeft));
        if (flush) {
            iconv(descriptor.Get(), nullptr, nullptr, &cursor, &outLeft);
        }
        return std::string(out, cursor);
    }
};

TEST_F(IConvCacheTest, AReturnedDescriptorIsLentAgainInItsInitialShiftState) {
    {
        IConvDescriptor first("ISO-2022-JP", "WCHAR_T");
        // Left shifted into JIS X 0208 on purpose.
        EXPECT_EQ("\x1B$BF|", Convert(first, Wide({0x65E5}), false));
    }
    ASSERT_EQ(1u, IConvDescriptor::CachedCount());
    IConvDescriptor second("ISO-2022-JP", "WCHAR_T");
    // A descriptor still shifted would first switch back to ASCII: "\x1B(BA".
    EXPECT_EQ("A", Convert(second, L"A", true));
}

TEST_F(IConvCacheTest, OneDescriptorServesOneOwnerAndTheCacheStaysSmall) {
    std::vector<std::unique_ptr<IConvDescriptor>> held;
    for (int i = 0; i < 12; ++i) {
        held.push_back(std::make_unique<IConvDescriptor>("UTF-16LE", "WCHAR_T"));
    }
    for (size_t i = 0; i < held.size(); ++i) {
        for (size_t j = i + 1; j < held.size(); ++j) {
            ASSERT_NE(held[i]->Get(), held[j]->Get());
        }
    }
    held.clear();
    EXPECT_EQ(8u, IConvDescriptor::CachedCount());
    // Taken from the cache again, and still converting correctly.
    IConvDescriptor again("UTF-16LE", "WCHAR_T");
    EXPECT_EQ(std::string("h\0i\0", 4), Convert(again, L"hi", true));
    // Names longer than a cached name may be work without the cache (iconv ignores the
    // unknown suffix after "//").
    const std::string name = "UTF-8//" + std::string(40, 'X');
    EXPECT_EQ("\xC3\xA9", ToNarrow(Wide({0xE9}), name.c_str()));
}

// An empty or null name means the current locale's set, which a cached descriptor for ""
// must not outlive.
TEST_F(IConvCacheTest, TheLocalesSetIsResolvedAtEachConversion) {
    const std::wstring text = Wide({'a', 0xE9});
    const std::string utf8Input = "a\xC3\xA9";
    EXPECT_EQ("a?", ToNarrow(text, ""));  // "C": ASCII
    EXPECT_EQ("a?", ToNarrow(text, nullptr));
    EXPECT_EQ(std::vector<uint32_t>({'a', '?', '?'}), ToWide(utf8Input, ""));
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8"));
    EXPECT_EQ("a\xC3\xA9", ToNarrow(text, ""));
    EXPECT_EQ(std::vector<uint32_t>({'a', 0xE9}), ToWide(utf8Input, ""));
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ("a?", ToNarrow(text, ""));
}

TEST_F(IConvCacheTest, ThreadsConvertAtOnceWithoutSharingADescriptor) {
    std::vector<int> failures(6, 0);
    qv::testing::RunThreads(static_cast<int>(failures.size()), [&](int t) {
        const std::wstring text = L"thread " + std::to_wstring(t) + L" \u20AC";
        const std::string expected = "thread " + std::to_string(t) + " \xE2\x82\xAC";
        for (int i = 0; i < 300; ++i) {
            failures[t] += ToNarrow(text, "UTF-8") == expected ? 0 : 1;
        }
    });
    EXPECT_EQ(std::vector<int>(failures.size(), 0), failures);
}

}  // namespace
}  // namespace osdep
}  // namespace zil
}  // namespace qv
