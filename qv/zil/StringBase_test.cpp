// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/StringBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "qv/zil/Exceptions.h"

using namespace qv::zil;
using qv::zil::exception::InvalidLocale;
using qv::zil::exception::InvalidSequence;
using qv::zil::exception::OutOfRange;
using qv::zil::exception::OutOfRange2;

namespace {
// Builds the std::string from data() and size(), so embedded NULs take part in the checks; a
// c_str() copy would stop at the first NUL.
std::string Bytes(const ByteString& s) { return std::string(s.data(), s.size()); }
std::wstring Wide(const WideString& s) { return std::wstring(s.data(), s.size()); }

// A string of `size` elements whose capacity is `capacity`.
ByteString WithCapacity(uint32_t size, uint32_t capacity) {
    // Reserving first and appending afterwards keeps the reserved block, because the append then
    // fits in it.
    ByteString s;
    s.reserve(capacity);
    s.append(size, 'x');
    return s;
}
}  // namespace

// Copies, literals and sums get a block sized exactly to their text, not to the source's capacity.
TEST(StringBase, ConstructionKeepsTheTerminatorAndExactCapacity) {
    EXPECT_EQ('\0', *ByteString().c_str());
    EXPECT_TRUE(ByteString(static_cast<const char*>(nullptr)).empty());
    const ByteString embedded("a\0b", 3);
    EXPECT_EQ(3u, embedded.size());
    EXPECT_EQ(3u, embedded.capacity());
    EXPECT_EQ('\0', embedded.c_str()[3]);
    const ByteString roomy = WithCapacity(5, 100);
    EXPECT_EQ(5u, ByteString(roomy).capacity());
    const ByteString sum = ByteString("abc") + ByteString("de");
    EXPECT_EQ("abcde", Bytes(sum));
    EXPECT_EQ(5u, sum.capacity());

    // A move takes the block; the string left behind can be given text again.
    ByteString source = WithCapacity(5, 100);
    const char* const block = source.data();
    // The move hands over the very block, so its address stays the same.
    const ByteString moved(std::move(source));
    EXPECT_EQ(block, moved.data());
    source = moved;  // NOLINT(bugprone-use-after-move): assigning to it is allowed
    EXPECT_EQ("xxxxx", Bytes(source));
}

// Assign keeps the old block while it is at most twice the needed size, and otherwise takes one of
// exactly that size.
TEST(StringBase, AssignKeepsABlockUpToTwiceTheNeedAndTakesPiecesOfItself) {
    ByteString s = WithCapacity(0, 100);
    s.assign(std::string(60, 'a').c_str());
    // Capacity 100 is at most 2 × 60, so the block is kept.
    EXPECT_EQ(100u, s.capacity());
    const std::string forty(40, 'b');
    s.assign(forty.data(), 40);
    // Capacity 100 exceeds 2 × 40, so a block of exactly 40 replaces it.
    EXPECT_EQ(40u, s.capacity());
    EXPECT_EQ(forty, Bytes(s));
    s.assign(nullptr, 7);  // null is empty text
    EXPECT_TRUE(s.empty());
    EXPECT_EQ('\0', *s.c_str());

    s.assign("0123456789");
    // The source lies inside the string's own block and overlaps the destination.
    s.assign(s.data() + 3, 4);
    EXPECT_EQ("3456", Bytes(s));
    // Even when the block is given back, the piece arrives intact.
    ByteString big = WithCapacity(0, 4000);
    big.append(ByteString("abcdefgh"));
    // The 4000 block exceeds 2 × 4 and is released, yet the four bytes it holds are copied first.
    big.assign(big.data() + 4, 4);
    EXPECT_EQ("efgh", Bytes(big));
    EXPECT_EQ(4u, big.capacity());
    const ByteString& same = s;  // through a reference: clang warns on a literal "s = s"
    s = same;                    // self-assignment changes nothing
    EXPECT_EQ("3456", Bytes(s));
}

// When an append does not fit, the new block holds twice the needed size.
TEST(StringBase, AppendGrowsToTwiceTheNeed) {
    ByteString s("0123456789");
    ASSERT_EQ(10u, s.capacity());
    s.append(1, '!');
    // Size 11 no longer fits in capacity 10, so capacity becomes 2 × 11 = 22.
    EXPECT_EQ(22u, s.capacity());
    EXPECT_EQ("0123456789!", Bytes(s));

    s.append(ByteString("ab"));
    // Size 13 still fits in 22.
    EXPECT_EQ(22u, s.capacity());  // fits, no reallocation

    ByteString twice("xyz");
    // Appending the string to itself must read the source before any growth moves it.
    twice.append(twice);
    EXPECT_EQ("xyzxyz", Bytes(twice));

    WideString wide(L"ab");
    wide.append(3, L'\u00e9');
    EXPECT_EQ(L"ab\u00e9\u00e9\u00e9", Wide(wide));
    // Wide strings follow the same rule: size 5 gives capacity 10.
    EXPECT_EQ(10u, wide.capacity());

    // The needed size itself overflowing 32 bits is refused before any allocation.
    EXPECT_THROW(s.append(0xFFFFFFFFu, 'x'), OutOfRange);
    EXPECT_EQ("0123456789!ab", Bytes(s));
}

TEST(StringBase, ResizeAndEraseWithShrink) {
    ByteString s = WithCapacity(0, 100);
    s.append(ByteString("hello"));
    s.resize(8, '.');
    EXPECT_EQ("hello...", Bytes(s));
    s.resize(2);
    EXPECT_EQ("he", Bytes(s));
    // Without shrink, a shorter resize runs inline and keeps the block.
    EXPECT_EQ(100u, s.capacity());  // no shrink asked for
    s.resize(1, 'x', true);
    EXPECT_EQ("h", Bytes(s));
    // With shrink, the block is cut to exactly the new size.
    EXPECT_EQ(1u, s.capacity());

    ByteString full = WithCapacity(10, 100);
    full.erase(0, ByteString::npos, true);
    EXPECT_TRUE(full.empty());
    // Even with capacity 0, c_str() still yields a terminator.
    EXPECT_EQ(0u, full.capacity());
    EXPECT_EQ('\0', *full.c_str());

    ByteString middle("abcdef");
    middle.erase(1, 2);
    EXPECT_EQ("adef", Bytes(middle));
    EXPECT_EQ('\0', middle.c_str()[4]);
    // Offset 5 is past size 4; the string is left unchanged.
    EXPECT_THROW(middle.erase(5, 1), OutOfRange2);
    EXPECT_EQ("adef", Bytes(middle));
}

TEST(StringBase, ReplaceGrowsShrinksTakesFromItselfAndChecksOffsets) {
    ByteString s("hello world");
    s.replace(0, 5, ByteString("goodbye"));
    EXPECT_EQ("goodbye world", Bytes(s));
    // Count 100 runs past the end and is clipped to the rest; the source piece is characters 7 to
    // 9, "you".
    s.replace(8, 100, ByteString("all of you"), 7, 3);
    EXPECT_EQ("goodbye you", Bytes(s));
    s.replace(0, 7, ByteString("hi"));
    // An offset equal to the size (6) inserts at the end; offset 8 on size 7 is refused below.
    s.replace(6, 0, ByteString("!"));
    EXPECT_EQ("hi you!", Bytes(s));
    EXPECT_EQ('\0', s.c_str()[s.size()]);
    try {
        s.replace(8, 0, ByteString("x"));
        FAIL() << "no exception";
    } catch (const OutOfRange2& e) {
        // The exception carries a fixed message and the name of the implementation file.
        EXPECT_STREQ("Out of range: String offset out of range", e.what());
        EXPECT_STREQ("qv/zil/StringBase.cpp", e.file);
    }
    // otherPos 3 is past the source's size of 2.
    EXPECT_THROW(s.replace(0, 1, ByteString("ab"), 3), OutOfRange2);
    EXPECT_EQ("hi you!", Bytes(s));

    ByteString t("abcdef");
    // Position 0, count 1 of "abcdef" becomes t[2..5) = "cde", giving "cde" + "bcdef"; the piece
    // must be taken before the tail shifts.
    t.replace(0, 1, t, 2, 3);  // the source lies in the tail that moves
    EXPECT_EQ("cdebcdef", Bytes(t));
    // In "cdebcdef", positions 1 to 4 ("debc") become "cd", giving "c" + "cd" + "def".
    t.replace(1, 4, t, 0, 2);
    EXPECT_EQ("ccddef", Bytes(t));
}

TEST(StringBase, SubstrAndCopyAtTheEdges) {
    const ByteString s("abc");
    // Position 3 equals the size, so the result is empty and the count is clipped; position 4
    // throws.
    EXPECT_EQ("", Bytes(s.substr(3, 5)));
    EXPECT_EQ("bc", Bytes(s.substr(1)));
    // A substring's block is exact: two elements.
    EXPECT_EQ(2u, s.substr(1).capacity());
    EXPECT_THROW(s.substr(4, 0), OutOfRange2);

    char out[8] = {'#', '#', '#', '#'};
    // copy() returns how many elements it wrote, clipped to the end: 0 from position 3, and 2 from
    // position 1.
    EXPECT_EQ(0u, s.copy(out, 5, 3));
    EXPECT_EQ(2u, s.copy(out, 5, 1));
    EXPECT_EQ('b', out[0]);
    EXPECT_EQ('c', out[1]);
    EXPECT_EQ('#', out[2]);  // no terminator written
    EXPECT_THROW(s.copy(out, 1, 4), OutOfRange2);
}

TEST(StringBase, SearchesForwardAndBackward) {
    // The indices are a0 ,1 b2 ;3 ;4 c5 NUL6 d7.
    const ByteString s("a,b;;c\0d", 8);
    EXPECT_EQ(6u, s.find('\0'));  // an embedded NUL is an element like any other
    EXPECT_EQ(ByteString::npos, s.find(',', 2));
    EXPECT_EQ(4u, s.find(";c"));
    EXPECT_EQ(7u, s.find("d"));  // a match that ends with the string
    EXPECT_EQ(ByteString::npos, s.find("d!"));
    EXPECT_EQ(3u, s.find_first_of(";,", 2));
    EXPECT_EQ(2u, s.find_first_not_of(",a"));
    // An empty set or empty search text matches nothing, not even in an empty string.
    EXPECT_EQ(ByteString::npos, s.find_first_of(""));
    // Reverse searches include the `from` position itself.
    EXPECT_EQ(3u, s.rfind(';', 3));
    EXPECT_EQ(0u, s.rfind('a'));
    EXPECT_EQ(ByteString::npos, s.rfind('z'));
    EXPECT_EQ(7u, s.find_last_not_of(";"));
    // Starting at 4, indices 4 and 3 are ';', so index 2 ('b') is the first non-match.
    EXPECT_EQ(2u, s.find_last_not_of(";", 4));
    EXPECT_EQ(ByteString::npos, ByteString().rfind('a'));
    EXPECT_EQ(ByteString::npos, ByteString().find_last_not_of("a"));
    EXPECT_EQ(ByteString::npos, ByteString().find(""));
    EXPECT_EQ(2u, WideString(L"x\u00e9y\u00e9").find(L"y\u00e9"));
}

TEST(StringBase, Utf8Conversions) {
    // Sequences of 1, 2, 3 and 4 bytes (10 bytes in all) decode to 4 code points, and the block is
    // exactly 4.
    const WideString wide(ByteString("h\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    EXPECT_EQ(L"h\u00e9\u4e2d\U0001F600", Wide(wide));
    EXPECT_EQ(4u, wide.capacity());

    const ByteString back(wide);
    EXPECT_EQ("h\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", Bytes(back));
    EXPECT_EQ(10u, back.capacity());

    EXPECT_TRUE(ByteString(WideString()).empty());
    // The final three-byte sequence is cut after two bytes.
    EXPECT_THROW(WideString(ByteString("cut\xE4\xB8")), InvalidSequence);

    // A value that UTF-8 cannot carry becomes one "?".
    const wchar_t unencodable[] = {L'a', static_cast<wchar_t>(0x80000000u), L'b'};
    // 0x80000000 lies beyond any code point that UTF-8 can encode.
    EXPECT_EQ("a?b", Bytes(ByteString(WideString(unencodable, 3))));
}

TEST(StringBase, CharacterSetConversions) {
    const WideString wide(L"a\u00e9b");
    const ByteString ascii(wide, "US-ASCII");
    EXPECT_EQ("a?b", Bytes(ascii));
    // The block is sized for four bytes per wide element (3 × 4 = 12), though only 3 bytes are
    // used.
    EXPECT_EQ(12u, ascii.capacity());  // four bytes per wide element
    const ByteString latin1(wide, "ISO-8859-1");
    EXPECT_EQ(std::string({'a', '\xE9', 'b'}), Bytes(latin1));
    EXPECT_EQ(L"a\u00e9b", Wide(WideString(latin1, "ISO-8859-1")));
    EXPECT_EQ(L"a?b", Wide(WideString(latin1, "US-ASCII")));
    // An unknown character set is refused even when there is nothing to convert.
    EXPECT_THROW(ByteString(wide, "NO-SUCH-CHARSET"), InvalidLocale);
    EXPECT_THROW(WideString(ByteString(), "NO-SUCH-CHARSET"), InvalidLocale);  // empty too
    EXPECT_TRUE(WideString(ByteString(), "US-ASCII").empty());
}
