// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/Wire.h"

#include <cstring>

#include "qv/zil/Exceptions.h"
#include "qv/zil/Utf8ToWide.h"
#include "qv/zil/WideToUtf8.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

using zil::ByteString;
using zil::WideString;
using zil::exception::BufferOverflow;
using zil::exception::DeserializationError;

// A cursor past the end yields 0 rather than a negative span, so callers can subtract from the
// result without it wrapping.
uint32_t Wire::Remaining(const char* cursor, const char* end) {
    return cursor <= end ? static_cast<uint32_t>(end - cursor) : 0;
}

void Wire::WriteField(const void* source, uint32_t count, char*& cursor, const char* end) {
    // The explicit cursor > end test makes even a zero-byte write throw when the cursor lies past
    // the end, which Remaining's 0 alone would let through.
    if (cursor > end || Remaining(cursor, end) < count) {
        QV_THROW(BufferOverflow());
    }
    // Zero-byte copies skip memcpy, which the standard leaves undefined for a null pointer even
    // when the count is 0.
    if (count != 0) {
        std::memcpy(cursor, source, count);
    }
    cursor += count;
}

void Wire::ReadField(void* destination, uint32_t count, const char*& cursor, const char* end) {
    if (cursor > end || Remaining(cursor, end) < count) {
        QV_THROW(DeserializationError());
    }
    if (count != 0) {
        std::memcpy(destination, cursor, count);
    }
    cursor += count;
}

uint32_t Wire::PeekUInt32(const char* data) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    // Each byte is widened as unsigned, so bytes of 0x80 and above do not sign-extend; for example
    // 48 91 FA FF gives 0xFFFA9148.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void Wire::PokeUInt32(uint32_t value, char* data) {
    for (uint32_t i = 0; i < kUInt32Bytes; ++i) {
        // Lowest byte first: 0x01020304 becomes 04 03 02 01.
        data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void Wire::WriteUInt16(uint16_t value, char*& cursor, const char* end) {
    const char bytes[kUInt16Bytes] = {static_cast<char>(value & 0xFF),
                                      static_cast<char>(value >> 8)};
    WriteField(bytes, kUInt16Bytes, cursor, end);
}

void Wire::WriteUInt32(uint32_t value, char*& cursor, const char* end) {
    char bytes[kUInt32Bytes];
    PokeUInt32(value, bytes);
    WriteField(bytes, kUInt32Bytes, cursor, end);
}

void Wire::WriteInt32(int32_t value, char*& cursor, const char* end) {
    // The value's two's-complement bits go out unchanged, so -1 is written as FF FF FF FF.
    WriteUInt32(static_cast<uint32_t>(value), cursor, end);
}

uint16_t Wire::ReadUInt16(const char*& cursor, const char* end) {
    unsigned char bytes[kUInt16Bytes];
    ReadField(bytes, kUInt16Bytes, cursor, end);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t Wire::ReadUInt32(const char*& cursor, const char* end) {
    char bytes[kUInt32Bytes];
    ReadField(bytes, kUInt32Bytes, cursor, end);
    return PeekUInt32(bytes);
}

int32_t Wire::ReadInt32(const char*& cursor, const char* end) {
    return static_cast<int32_t>(ReadUInt32(cursor, end));
}

void Wire::WriteNarrow(const char* data, uint32_t length, char*& cursor, const char* end) {
    // One bounds check and one copy per item: an argument list writes one item per value.
    const uint32_t room = Remaining(cursor, end);
    // Testing room < kNarrowOverheadBytes first keeps room - kNarrowOverheadBytes from wrapping.
    // For example, "abc" with 7 bytes of room gives 7 - 5 = 2 < 3 and throws before anything is
    // written.
    if (cursor > end || room < kNarrowOverheadBytes || length > room - kNarrowOverheadBytes) {
        QV_THROW(BufferOverflow());
    }
    // The length field counts the NUL. It cannot overflow because length is at most room - 5.
    PokeUInt32(length + 1, cursor);
    if (length != 0) {
        std::memcpy(cursor + kUInt32Bytes, data, length);
    }
    // The terminator is written even for empty text, so "" becomes 01 00 00 00 00.
    cursor[kUInt32Bytes + length] = '\0';
    cursor += length + kNarrowOverheadBytes;
}

void Wire::ReadNarrow(ByteString& text, const char*& cursor, const char* end) {
    uint32_t length = 0;
    const char* data = ReadNarrowInPlace(length, cursor, end);
    // The target is assigned only after ReadNarrowInPlace has passed every check, so a throw
    // leaves it as it was.
    text.assign(data, length);
}

const char* Wire::ReadNarrowInPlace(uint32_t& length, const char*& cursor, const char* end) {
    const uint32_t n = ReadUInt32(cursor, end);
    // n includes the NUL, so 0 can never be valid. Bounding n by the bytes left keeps the cursor[n
    // - 1] read below inside the input.
    if (n < 1 || n > Remaining(cursor, end)) {
        QV_THROW(DeserializationError());
    }
    // Only the last byte must be NUL; NULs earlier in the text stay part of it.
    if (cursor[n - 1] != 0) {
        // The item lacks its terminator: reported as the string type's own failure.
        zil::exception::ThrowAt(DeserializationError(), "qv/zil/StringBase", __LINE__);
    }
    const char* data = cursor;
    length = n - 1;
    cursor += n;
    return data;
}

uint32_t Wire::WideSize(const WideString& text) {
    const uint32_t utf8 =
        zil::WideToUtf8::Measure(text.data(), text.data() + text.size(), kWideLengthCap);
    return utf8 + kUInt32Bytes;
}

void Wire::WriteWide(const WideString& text, char*& cursor, const char* end) {
    const wchar_t* input = text.data();
    const wchar_t* inputEnd = input + text.size();
    const uint32_t length = zil::WideToUtf8::Measure(input, inputEnd, kWideLengthCap);
    const uint32_t remaining = Remaining(cursor, end);
    // The whole item is checked before its length is written, so an overflow leaves the output
    // untouched.
    if (cursor > end || remaining < kUInt32Bytes || remaining - kUInt32Bytes < length) {
        QV_THROW(BufferOverflow());
    }
    WriteUInt32(length, cursor, end);
    if (length != 0) {
        cursor += zil::WideToUtf8::ConvertAll(input, inputEnd, cursor, cursor + length);
    }
}

void Wire::ReadWide(WideString& text, const char*& cursor, const char* end) {
    const uint32_t length = ReadUInt32(cursor, end);
    // An empty string is produced without calling the decoder.
    if (length == 0) {
        text = WideString();
        return;
    }
    if (length > Remaining(cursor, end)) {
        QV_THROW(DeserializationError());
    }
    const char* input = cursor;
    const uint32_t count = zil::Utf8ToWide::Count(input, input + length);
    // Decoding into a local that is swapped in only at the end leaves text unchanged if ConvertAll
    // throws. By then the cursor has already moved past the length field.
    WideString decoded;
    decoded.resize(count);
    zil::Utf8ToWide::ConvertAll(input, cursor + length, decoded.data(),
                                decoded.data() + decoded.size());
    text.swap(decoded);
    cursor += length;
}

uint32_t Wire::StringListSize(const variable::remoteconfig::ArgumentList& list) {
    uint32_t total = kUInt32Bytes;
    for (const ByteString& item : list) {
        // Saturation turns an overlong list into 0xFFFFFFFF instead of a small wrapped total that
        // would wrongly pass the room check below.
        total = SaturatingAdd(total, NarrowSize(item));
    }
    return total;
}

void Wire::WriteStringList(const variable::remoteconfig::ArgumentList& list, char*& cursor,
                           const char* end) {
    const uint32_t size = StringListSize(list);
    // Any list that may not fit, including one whose size saturated, takes this path. Here each
    // write checks its own bounds and leaves the items before the failing one in the output.
    if (cursor > end || Remaining(cursor, end) < size || size == 0xFFFFFFFFu) {
        // Item by item: what fits is written, then the first that does not throw.
        WriteUInt32(list.size(), cursor, end);
        for (const ByteString& item : list) {
            WriteNarrow(item, cursor, end);
        }
        return;
    }
    // The whole list fits: one bounds check, then one copy per item.
    char* out = cursor;
    PokeUInt32(list.size(), out);
    out += kUInt32Bytes;
    for (const ByteString& item : list) {
        const uint32_t length = item.size();
        PokeUInt32(length + 1, out);
        // This produces the same bytes as WriteNarrow: "ab" becomes 03 00 00 00 'a' 'b' 00.
        std::memcpy(out + kUInt32Bytes, item.data(), length + 1);  // with its NUL
        out += length + kNarrowOverheadBytes;
    }
    cursor = out;
}

void Wire::ReadStringList(variable::remoteconfig::ArgumentList& list, const char*& cursor,
                          const char* end) {
    const uint32_t count = ReadUInt32(cursor, end);
    // Every item takes at least 5 bytes: a larger count cannot be honest.
    if (count > Remaining(cursor, end) / kNarrowOverheadBytes) {
        QV_THROW(DeserializationError());
    }
    variable::remoteconfig::ArgumentList items;
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ReadNarrow(items.AppendForOverwrite(0), cursor, end);
    }
    // Items are collected in a local list and swapped in only after every read succeeds, so a
    // failure leaves list as it was.
    list.swap(items);
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
