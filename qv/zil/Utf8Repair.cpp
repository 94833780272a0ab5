// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/Utf8Repair.h"

#include <cstdint>

namespace qv {
namespace zil {

namespace {

// The UTF-8 bytes of U+FFFD, appended in place of each ill-formed piece and each noncharacter;
// every replacement adds 3 bytes.
const char kReplacement[] = "\xEF\xBF\xBD";

// Continuation bytes are 0x80 to 0xBF, the only bytes whose top two bits are 10.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence at text[at], or 0 when there is none; in that
// case *skip is the length of its longest valid start (at least 1).
std::size_t WellFormed(std::string_view text, std::size_t at, std::size_t* skip) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // Only the second byte gets a narrowed range: 0xE0 and 0xF0 raise the low bound to shut out
    // overlong forms, 0xED lowers the high bound to shut out surrogates, and 0xF4 lowers it to
    // stop at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead < 0x80) {
        return 1;
    }
    // Leads 0xC0 and 0xC1 could only encode overlong two-byte forms, so they fall to the else
    // branch, as do stray continuation bytes and 0xF5 to 0xFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // overlong
        high = lead == 0xED ? 0x9F : 0xBF;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // overlong
        high = lead == 0xF4 ? 0x8F : 0xBF;  // above U+10FFFF
    } else {
        *skip = 1;
        return 0;
    }
    std::size_t n = 1;
    // The loop also stops at the end of text, so a sequence cut short by the end leaves n below
    // length.
    for (; n < length && at + n < text.size(); ++n) {
        const auto byte = static_cast<unsigned char>(text[at + n]);
        if (n == 1 ? (byte < low || byte > high) : !IsContinuation(byte)) {
            break;
        }
    }
    // n counts the lead and the bytes accepted after it, so the whole valid start becomes one
    // U+FFFD. For "\xE2\x82" at the end, n is 2. For "\xC0\xAF", the lead fails at once with skip
    // 1, and 0xAF then fails alone, giving two replacements.
    if (n < length) {
        *skip = n;
        return 0;
    }
    return length;
}

// Only sequences accepted by WellFormed reach this function, so the size is 1 to 4. The masks drop
// the length markers: "\xC3\xA9" gives (0x03 << 6) | 0x29 = 0xE9.
std::uint32_t CodePoint(std::string_view sequence) {
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(sequence[i]));
    };
    switch (sequence.size()) {
        case 1:
            return byte(0);
        case 2:
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        default:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                   (byte(3) & 0x3F);
    }
}

bool IsNoncharacter(std::uint32_t c) {
    // The mask test catches the last two code points of every plane, U+FFFE and U+FFFF up to
    // U+10FFFE and U+10FFFF. U+FFFD itself gives 0xFFFC and passes.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string Utf8Repair::Repair(std::string_view text) {
    std::string repaired;
    // This is only a starting size: replacing a single bad byte writes three, so the result can
    // outgrow the input.
    repaired.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t skip = 0;
        const std::size_t length = WellFormed(text, at, &skip);
        if (length == 0) {
            repaired += kReplacement;
            // skip is at least 1 on this path, so the loop always advances.
            at += skip;
            continue;
        }
        const std::string_view sequence = text.substr(at, length);
        // A well-formed noncharacter of any length is replaced by one U+FFFD.
        if (IsNoncharacter(CodePoint(sequence))) {
            repaired += kReplacement;
        } else {
            repaired += sequence;
        }
        at += length;
    }
    return repaired;
}

std::size_t Utf8Repair::SequenceLength(std::string_view text, std::size_t at) {
    std::size_t skip = 0;
    return WellFormed(text, at, &skip);
}

std::string_view Utf8Repair::Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    // text[maxBytes] is the first byte left out, and it exists because text is longer than
    // maxBytes. Stepping back while it is a continuation byte keeps a sequence from being split.
    // For "a\xF0\x9F\x98\x80b" with maxBytes 4, end walks 4, 3, 2, 1 and the result is "a". The
    // end > 0 test stops at an empty prefix.
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace zil
}  // namespace qv
