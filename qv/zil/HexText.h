// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Hexadecimal digits and text read as integers: either case, no prefix, no sign, no
// locale. The one hexadecimal reader of the project; inline, stateless, any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {
namespace zil {

class HexText {
public:
    HexText() = delete;

    // The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
    static int DigitValue(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // The value of `text` when it is one or more hexadecimal digits and nothing else and
    // the value is at most `max`; otherwise false and `value` unchanged.
    static bool Parse(std::string_view text, uint64_t max, uint64_t& value) {
        if (text.empty()) {
            return false;
        }
        const uint64_t maxSixteenth = max / 16u;
        const uint64_t maxLastDigit = max % 16u;
        uint64_t result = 0;
        for (const char c : text) {
            const int digit = DigitValue(c);
            if (digit < 0 || result > maxSixteenth ||
                (result == maxSixteenth && static_cast<uint64_t>(digit) > maxLastDigit)) {
                return false;
            }
            result = result * 16u + static_cast<uint64_t>(digit);
        }
        value = result;
        return true;
    }
};

}  // namespace zil
}  // namespace qv
