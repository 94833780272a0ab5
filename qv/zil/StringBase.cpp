// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/StringBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include "qv/zil/Exceptions.h"
#include "qv/zil/SafeInteger.h"
#include "qv/zil/StringCompare.h"
#include "qv/zil/Utf8ToWide.h"
#include "qv/zil/WideToUtf8.h"
#include "qv/zil/osdep/IConv.h"

namespace qv {
namespace zil {

namespace {

// Every offset check calls this; QV_THROW records the line here, so each offset failure carries
// this file's location, not the caller's.
[[noreturn]] void ThrowOffsetOutOfRange() {
    QV_THROW(exception::OutOfRange2(ByteString("String offset out of range")));
}

// Thrown by replace when the result would not fit the 32-bit size with room for a terminator;
// BoundExceeded2 reports OutOfRange's code.
[[noreturn]] void ThrowResultTooLarge() {
    QV_THROW(exception::BoundExceeded2(ByteString("Resulting string too large")));
}

// The number of elements of a NUL-terminated text; a null pointer is empty text.
template <typename E>
uint32_t TextLength(const E* text) {
    if (text == nullptr) {
        return 0;
    }
    const E* end = text;
    while (*end != E()) {
        ++end;
    }
    // A length over 0xFFFFFFFF elements throws OutOfRange here rather than being truncated.
    return SafeInteger::FromSigned(end - text);
}

// Bytes of a block that holds `elements` elements and the terminator.
template <typename E>
size_t BlockBytes(uint32_t elements) {
    // Add makes room for the terminator before Multiply scales by element size: 3 elements of a
    // 4-byte E give (3 + 1) * 4 = 16 bytes, while 0xFFFFFFFF elements throw at the Add.
    return SafeInteger::Multiply(SafeInteger::Add(elements, 1), sizeof(E));
}

template <typename E>
bool Contains(const E* set, E element) {
    // A null set contains nothing, so find_first_of with a null set finds nothing and
    // find_first_not_of matches at the first position it searches. The terminator is never part of
    // the set.
    for (; set != nullptr && *set != E(); ++set) {
        if (*set == element) {
            return true;
        }
    }
    return false;
}

uint32_t Smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

// Every other constructor delegates here. capacity excludes the terminator; a failed malloc throws
// bad_alloc, and a capacity of 0xFFFFFFFF throws OutOfRange from BlockBytes before anything is
// allocated.
template <typename E>
StringBase<E>::StringBase(size_type capacity, Reserved)
    : m_pBegin(static_cast<E*>(std::malloc(BlockBytes<E>(capacity)))),
      m_pEnd(m_pBegin),
      m_pCapacityEnd(m_pBegin) {
    if (m_pBegin == nullptr) {
        throw std::bad_alloc();
    }
    // The end stays at the start, so the string is empty with capacity elements of room.
    m_pCapacityEnd += capacity;
    *m_pBegin = E();
}

// Once a delegated-to constructor has finished, the object owns its block: the
// destructor frees it when a constructor body below throws.
template <typename E>
StringBase<E>::StringBase() : StringBase(0, Reserved::kTag) {}

template <typename E>
StringBase<E>::StringBase(const E* text) : StringBase(text, TextLength(text)) {}

template <typename E>
StringBase<E>::StringBase(const E* data, size_type length)
    : StringBase(data == nullptr ? 0 : length, Reserved::kTag) {
    // A null pointer is taken as empty text whatever the length; the delegated capacity is already
    // zero in that case.
    if (data == nullptr || length == 0) {
        return;
    }
    std::memcpy(m_pBegin, data, length * sizeof(E));
    m_pEnd = m_pBegin + length;
    *m_pEnd = E();
}

// A source without a block (null begin) copies as an empty string, because the delegated
// constructor treats null data as empty.
template <typename E>
StringBase<E>::StringBase(const StringBase& other) : StringBase(other.m_pBegin, other.size()) {}

template <typename E>
// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): assign returns at once for its own text.
StringBase<E>& StringBase<E>::operator=(const StringBase& other) {
    // assign returns at once when given this string's own begin, so self-assignment changes
    // nothing.
    return assign(other.m_pBegin, other.size());
}

template <typename E>
StringBase<E>::~StringBase() {
    Release();
}

template <typename E>
void StringBase<E>::Release() noexcept {
    // Freeing a null block does nothing, and nulling all three pointers means a second Release
    // frees nothing again.
    std::free(m_pBegin);
    m_pBegin = m_pEnd = m_pCapacityEnd = nullptr;
}

template <typename E>
void StringBase<E>::swap(StringBase& other) noexcept {
    // Only the three pointers are exchanged; no element is copied and nothing is allocated.
    std::swap(m_pBegin, other.m_pBegin);
    std::swap(m_pEnd, other.m_pEnd);
    std::swap(m_pCapacityEnd, other.m_pCapacityEnd);
}

// Makes the block hold exactly n elements plus the terminator. The first min(size, n)
// elements survive; the caller sets the end and writes the terminator.
template <typename E>
void StringBase<E>::Reallocate(size_type n) {
    const size_type kept = Smaller(size(), n);
    // realloc on a null block allocates afresh. On failure the old block and all three pointers
    // stay as they were, because the throw comes before any assignment.
    void* block = std::realloc(m_pBegin, BlockBytes<E>(n));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    m_pBegin = static_cast<E*>(block);
    m_pEnd = m_pBegin + kept;
    m_pCapacityEnd = m_pBegin + n;
}

// Keeps the block while n <= capacity <= 2n; otherwise (or without a block, after a move)
// gives it exactly n elements.
template <typename E>
void StringBase<E>::ExactFit(size_type n) {
    // Widened to 64 bits so that 2 * n cannot wrap for n above 0x7FFFFFFF. For example, n = 10
    // keeps a block of 10 to 20 elements, while a capacity of 9 or 21 is reallocated to exactly
    // 10.
    const uint64_t currentCapacity = capacity();
    if (m_pBegin != nullptr && n <= currentCapacity &&
        currentCapacity <= 2 * static_cast<uint64_t>(n)) {
        return;
    }
    Reallocate(n);
}

// Makes room for `added` more elements: 2n elements when that can be had, else exactly n.
template <typename E>
void StringBase<E>::GrowForAppend(size_type added) {
    // Add throws OutOfRange when size + added passes 32 bits.
    const size_type needed = SafeInteger::Add(size(), added);
    if (needed <= capacity()) {
        return;
    }
    // For example, needing 10 chars asks realloc for 2 * 10 + 1 = 21 bytes, which gives capacity
    // 20. Above 0x7FFFFFFF elements, or when the doubled block would pass 0xFFFFFFFF bytes, the
    // doubling is skipped.
    if (needed < 0x80000000u) {
        const uint64_t doubledBytes = (2 * static_cast<uint64_t>(needed) + 1) * sizeof(E);
        if (doubledBytes <= UINT32_MAX) {
            const size_type kept = size();
            void* block = std::realloc(m_pBegin, static_cast<size_t>(doubledBytes));
            // A failed doubling leaves the old block intact, so the exact-size Reallocate below
            // gets a second try and throws bad_alloc only if that one fails too.
            if (block != nullptr) {
                m_pBegin = static_cast<E*>(block);
                m_pEnd = m_pBegin + kept;
                m_pCapacityEnd = m_pBegin + 2 * needed;
                return;
            }
        }
    }
    Reallocate(needed);
}

template <typename E>
StringBase<E>& StringBase<E>::assign(const E* data, size_type length) {
    // Assigning the string's own text, self-assignment included, returns at once; a null pointer
    // then counts as empty text.
    if (data == m_pBegin && data != nullptr) {
        return *this;
    }
    if (data == nullptr) {
        length = 0;
    }
    // A source inside this block is moved to the front first, with memmove handling the overlap.
    // m_pEnd is set before ExactFit so that Reallocate keeps exactly those length elements. A
    // source outside the block is copied only after resizing.
    if (data > m_pBegin && data <= m_pEnd) {
        // A piece of this very string: move it to the front before the block can move.
        std::memmove(m_pBegin, data, length * sizeof(E));
        m_pEnd = m_pBegin + length;
        ExactFit(length);
    } else {
        ExactFit(length);
        if (length != 0) {
            std::memcpy(m_pBegin, data, length * sizeof(E));
        }
    }
    m_pEnd = m_pBegin + length;
    *m_pEnd = E();
    return *this;
}

template <typename E>
StringBase<E>& StringBase<E>::assign(const E* text) {
    return assign(text, TextLength(text));
}

template <typename E>
StringBase<E>& StringBase<E>::append(const StringBase& other) {
    // The size is taken before growing, so appending a string to itself doubles it, for example
    // "ab" becomes "abab".
    const size_type added = other.size();
    GrowForAppend(added);
    // Read other's block only now: appending a string to itself may have moved it.
    std::memcpy(m_pEnd, other.m_pBegin, added * sizeof(E));
    m_pEnd += added;
    *m_pEnd = E();
    return *this;
}

template <typename E>
StringBase<E>& StringBase<E>::append(size_type count, E element) {
    GrowForAppend(count);
    // Through a local end: a store through m_pEnd could alias m_pEnd itself, which would
    // keep the compiler from filling more than one element per step.
    m_pEnd = std::fill_n(m_pEnd, count, element);
    *m_pEnd = E();
    return *this;
}

template <typename E>
void StringBase<E>::ResizeBlock(size_type n, E fill, bool shrink) {
    const size_type current = size();
    if (n < current) {
        // erase clamps its count to the tail, so passing the whole size removes exactly current -
        // n elements.
        erase(n, current, shrink);
    } else if (n > current) {
        append(n - current, fill);
    }
}

template <typename E>
void StringBase<E>::erase(size_type pos, size_type count, bool shrink) {
    const size_type current = size();
    // pos may equal the size, which erases nothing at the end; only a pos beyond it throws.
    if (pos > current) {
        ThrowOffsetOutOfRange();
    }
    count = Smaller(count, current - pos);
    // The tail moves down with its terminator.
    std::memmove(m_pBegin + pos, m_pBegin + pos + count, (current - pos - count + 1) * sizeof(E));
    m_pEnd -= count;
    // Without shrink the capacity stays; with it, ExactFit reallocates only when the capacity is
    // more than twice the new size.
    if (shrink) {
        ExactFit(size());
        *m_pEnd = E();
    }
}

template <typename E>
void StringBase<E>::replace(size_type pos, size_type count, const StringBase& other,
                            size_type otherPos, size_type otherCount) {
    const size_type current = size();
    // Both offsets may equal their string's size; anything past that throws OutOfRange2 before the
    // string changes.
    if (pos > current || otherPos > other.size()) {
        ThrowOffsetOutOfRange();
    }
    if (&other == this) {
        // The tail move below would overwrite the source: replace from a copy.
        const StringBase source(*this);
        replace(pos, count, source, otherPos, otherCount);
        return;
    }
    count = Smaller(count, current - pos);
    otherCount = Smaller(otherCount, other.size() - otherPos);
    // ~otherCount is 0xFFFFFFFF - otherCount, so this throws when the result would be 0xFFFFFFFF
    // or more, which would leave BlockBytes no room for the terminator.
    if (current - count >= static_cast<size_type>(~otherCount)) {
        ThrowResultTooLarge();
    }
    // For example, "abcdef" with pos 1 and count 2, given "XYZ" in full, gives 6 - 2 + 3 = 7
    // elements; the tail of 6 - 1 - 2 + 1 = 4 ("def" and the NUL) moves to index 4, and the result
    // is "aXYZdef".
    const size_type resultSize = current - count + otherCount;
    const size_type tail = current - pos - count + 1;  // terminator included
    // When growing, the block is fitted first so the tail has room to move up. When shrinking, the
    // tail moves down first and the end is set before ExactFit, so Reallocate keeps the whole
    // result. Equal counts move nothing and only overwrite.
    if (otherCount > count) {
        ExactFit(resultSize);
        std::memmove(m_pBegin + pos + otherCount, m_pBegin + pos + count, tail * sizeof(E));
    } else if (otherCount < count) {
        std::memmove(m_pBegin + pos + otherCount, m_pBegin + pos + count, tail * sizeof(E));
        m_pEnd = m_pBegin + resultSize;
        ExactFit(resultSize);
    }
    std::memcpy(m_pBegin + pos, other.m_pBegin + otherPos, otherCount * sizeof(E));
    m_pEnd = m_pBegin + resultSize;
    *m_pEnd = E();
}

template <typename E>
void StringBase<E>::reserve(size_type n) {
    // reserve never shrinks; when it grows, the capacity becomes exactly n, with no doubling.
    if (n <= capacity()) {
        return;
    }
    const size_type kept = size();
    Reallocate(n);
    m_pEnd = m_pBegin + kept;
    *m_pEnd = E();
}

template <typename E>
StringBase<E> StringBase<E>::substr(size_type pos, size_type count) const {
    const size_type current = size();
    // A pos equal to the size gives an empty string, and count is clamped to what remains, so a
    // large count takes the rest.
    if (pos > current) {
        ThrowOffsetOutOfRange();
    }
    return StringBase(m_pBegin + pos, Smaller(count, current - pos));
}

template <typename E>
typename StringBase<E>::size_type StringBase<E>::copy(E* destination, size_type count,
                                                      size_type pos) const {
    const size_type current = size();
    if (pos > current) {
        ThrowOffsetOutOfRange();
    }
    // No terminator is written to destination; the return value is the number of elements copied.
    const size_type copied = Smaller(count, current - pos);
    if (copied != 0) {
        std::memcpy(destination, m_pBegin + pos, copied * sizeof(E));
    }
    return copied;
}

template <typename E>
typename StringBase<E>::size_type StringBase<E>::find(E element, size_type from) const {
    // A from at or past the end returns npos without reading anything.
    for (size_type i = from, n = size(); i < n; ++i) {
        if (m_pBegin[i] == element) {
            return i;
        }
    }
    return npos;
}

template <typename E>
typename StringBase<E>::size_type StringBase<E>::find(const E* text, size_type from) const {
    const size_type current = size();
    const size_type length = TextLength(text);
    // Empty text is found at from when from is before the end, but never at or past it, so an
    // empty string does not contain even empty text.
    if (from >= current || length > current - from) {
        return npos;
    }
    // i runs up to current - length inclusive, so a match that ends at the last element is still
    // found.
    for (size_type i = from; i <= current - length; ++i) {
        if (std::memcmp(m_pBegin + i, text, length * sizeof(E)) == 0) {
            return i;
        }
    }
    return npos;
}

template <typename E>
typename StringBase<E>::size_type StringBase<E>::find_first_of(const E* set, size_type from) const {
    for (size_type i = from, n = size(); i < n; ++i) {
        if (Contains(set, m_pBegin[i])) {
            return i;
        }
    }
    return npos;
}

template <typename E>
typename StringBase<E>::size_type StringBase<E>::find_first_not_of(const E* set,
                                                                   size_type from) const {
    for (size_type i = from, n = size(); i < n; ++i) {
        if (!Contains(set, m_pBegin[i])) {
            return i;
        }
    }
    return npos;
}

template <typename E>
typename StringBase<E>::size_type StringBase<E>::rfind(E element, size_type from) const {
    if (empty()) {
        return npos;
    }
    // The start is clamped to the last index and the loop counts down through 0: size 5 with from
    // npos checks indices 4, 3, 2, 1 and 0.
    for (size_type i = Smaller(from, size() - 1) + 1; i-- > 0;) {
        if (m_pBegin[i] == element) {
            return i;
        }
    }
    return npos;
}

template <typename E>
typename StringBase<E>::size_type StringBase<E>::find_last_not_of(const E* set,
                                                                  size_type from) const {
    if (empty()) {
        return npos;
    }
    for (size_type i = Smaller(from, size() - 1) + 1; i-- > 0;) {
        if (!Contains(set, m_pBegin[i])) {
            return i;
        }
    }
    return npos;
}

template <typename E>
StringBase<E> operator+(const StringBase<E>& a, const StringBase<E>& b) {
    // Reserving the exact total up front lets both appends fit without GrowForAppend reallocating;
    // a total past 32 bits throws OutOfRange from Add.
    StringBase<E> result(SafeInteger::Add(a.size(), b.size()), StringBase<E>::Reserved::kTag);
    result.append(a);
    result.append(b);
    return result;
}

// Conversions ---------------------------------------------------------------------------

namespace {
// Bytes of the UTF-8 form of a wide string; invalid values count one byte for their "?".
uint32_t Utf8Length(const WideString& wide) {
    return WideToUtf8::Measure(wide.data(), wide.data() + wide.size());
}

// Code points of a UTF-8 string; malformed input throws InvalidSequence.
uint32_t CodePointCount(const ByteString& utf8) {
    return Utf8ToWide::Count(utf8.data(), utf8.data() + utf8.size());
}
}  // namespace

// The UTF-8 length is measured first, so the block has exactly that room; the value ConvertAll
// returns then advances the end.
template <>
StringBase<char>::StringBase(const WideString& other)
    : StringBase(Utf8Length(other), Reserved::kTag) {
    const wchar_t* input = other.data();
    m_pEnd += WideToUtf8::ConvertAll(input, input + other.size(), m_pBegin, m_pCapacityEnd);
    *m_pEnd = '\0';
}

// Code points are counted in the delegation, so malformed UTF-8 throws before any block is
// allocated.
template <>
StringBase<wchar_t>::StringBase(const ByteString& other)
    : StringBase(CodePointCount(other), Reserved::kTag) {
    const char* input = other.data();
    m_pEnd += Utf8ToWide::ConvertAll(input, input + other.size(), m_pBegin, m_pCapacityEnd);
    *m_pEnd = L'\0';
}

// Room for four bytes per wide element.
template <>
StringBase<char>::StringBase(const wchar_t* data, size_type length, const char* charset)
    : StringBase(data == nullptr ? 0 : SafeInteger::Multiply(length, 4), Reserved::kTag) {
    // Empty text converts too: an unknown character set is refused either way.
    char* reached = m_pCapacityEnd;
    // reached starts at the capacity end, and whatever IConv leaves in it becomes the new end.
    // Null data passes an empty range, with begin equal to end, instead of skipping the call.
    osdep::IConv::WideToNarrow(data, data == nullptr ? data : data + length, m_pBegin, reached,
                               charset);
    m_pEnd = reached;
    *m_pEnd = '\0';
}

// At most one wide element per input byte.
template <>
StringBase<wchar_t>::StringBase(const char* data, size_type length, const char* charset)
    : StringBase(data == nullptr ? 0 : length, Reserved::kTag) {
    wchar_t* reached = m_pCapacityEnd;
    // This follows the narrow direction's protocol: reached starts at the capacity end, and its
    // final value becomes the end.
    osdep::IConv::NarrowToWide(data, data == nullptr ? data : data + length, charset, m_pBegin,
                               reached);
    m_pEnd = reached;
    *m_pEnd = L'\0';
}

template <>
StringBase<char>::StringBase(const WideString& other, const char* charset)
    : StringBase(other.data(), other.size(), charset) {}

template <>
StringBase<wchar_t>::StringBase(const ByteString& other, const char* charset)
    : StringBase(other.data(), other.size(), charset) {}

// Comparisons ---------------------------------------------------------------------------

template <>
int32_t StringBase<char>::Compare(const char* text, CompareMode mode) const {
    switch (mode) {
        case CompareMode::Exact:
            // Exact and IgnoreCase compare as NUL-terminated text, so both stop at an embedded NUL
            // in this string. The UTF-8 modes compare by length, with the argument measured up to
            // its NUL.
            return StringCompare::Text(m_pBegin, text);
        case CompareMode::IgnoreCase:
            return StringCompare::TextIgnoreCase(m_pBegin, text);
        case CompareMode::Utf8:
        case CompareMode::Utf8IgnoreCase:
            break;
    }
    return StringCompare::Utf8Ranges(m_pBegin, size(), text, TextLength(text),
                                     mode == CompareMode::Utf8IgnoreCase);
}

template <>
int32_t StringBase<char>::Compare(const StringBase& other, CompareMode mode) const {
    switch (mode) {
        case CompareMode::Exact:
            // Both ranges are compared by size here, so embedded NULs take part in every mode.
            return StringCompare::Ranges(m_pBegin, size(), other.m_pBegin, other.size());
        case CompareMode::IgnoreCase:
            return StringCompare::RangesIgnoreCase(m_pBegin, size(), other.m_pBegin, other.size());
        case CompareMode::Utf8:
        case CompareMode::Utf8IgnoreCase:
            break;
    }
    return StringCompare::Utf8Ranges(m_pBegin, size(), other.m_pBegin, other.size(),
                                     mode == CompareMode::Utf8IgnoreCase);
}

namespace {
bool FoldsCase(CompareMode mode) {
    return mode == CompareMode::IgnoreCase || mode == CompareMode::Utf8IgnoreCase;
}
}  // namespace

template <>
int32_t StringBase<wchar_t>::Compare(const wchar_t* text, CompareMode mode) const {
    // Wide strings have no UTF-8 distinction: Utf8 compares like Exact, and Utf8IgnoreCase like
    // IgnoreCase.
    return FoldsCase(mode) ? StringCompare::TextIgnoreCase(m_pBegin, text)
                           : StringCompare::Text(m_pBegin, text);
}

template <>
int32_t StringBase<wchar_t>::Compare(const StringBase& other, CompareMode mode) const {
    return FoldsCase(mode)
               ? StringCompare::RangesIgnoreCase(m_pBegin, size(), other.m_pBegin, other.size())
               : StringCompare::Ranges(m_pBegin, size(), other.m_pBegin, other.size());
}

// The member definitions live in this file, so both element types and both concatenations are
// instantiated here for other files to link against.
template class StringBase<char>;
template class StringBase<wchar_t>;
template ByteString operator+(const ByteString&, const ByteString&);
template WideString operator+(const WideString&, const WideString&);

}  // namespace zil
}  // namespace qv
