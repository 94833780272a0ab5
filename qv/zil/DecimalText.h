// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Integers as decimal text and back: written backwards into the caller's buffer (digits
// only, a '-' first for a negative value, the most negative one included), and read from
// text that is nothing but digits. No allocation, no locale. The one integer-to-decimal
// and decimal-to-integer routine of the project; inline, stateless, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace qv {
namespace zil {

class DecimalText {
public:
    DecimalText() = delete;

    // The most characters WriteBackwards writes for an Integer (digits and sign).
    template <typename Integer>
    static constexpr std::size_t MaxLength() {
        return std::numeric_limits<Integer>::digits10 + 1 +
               (std::is_signed<Integer>::value ? 1 : 0);
    }

    // Writes the text of value so that it ends just before end and returns its first
    // character; the caller keeps MaxLength<Integer>() characters free before end.
    template <typename Char, typename Integer>
    static Char* WriteBackwards(Integer value, Char* end) {
        static_assert(std::is_integral<Integer>::value, "an integer type");
        using Unsigned = std::make_unsigned_t<Integer>;
        auto magnitude = static_cast<Unsigned>(value);
        const bool negative = value < Integer(0);
        if (negative) {
            // The two's-complement negation, exact for the most negative value too.
            magnitude = static_cast<Unsigned>(Unsigned(0) - magnitude);
        }
        do {
            *--end = static_cast<Char>('0' + magnitude % 10u);
            magnitude = static_cast<Unsigned>(magnitude / 10u);
        } while (magnitude != 0);
        if (negative) {
            *--end = static_cast<Char>('-');
        }
        return end;
    }

    // The value of `text` when it is one or more decimal digits and nothing else (no sign,
    // no space) and the value is at most `max`; otherwise false and `value` unchanged.
    static bool Parse(std::string_view text, uint64_t max, uint64_t& value) {
        if (text.empty()) {
            return false;
        }
        const uint64_t maxTenth = max / 10u;  // constants where max is: the loop stays cheap
        const uint64_t maxLastDigit = max % 10u;
        uint64_t result = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                return false;
            }
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            if (result > maxTenth || (result == maxTenth && digit > maxLastDigit)) {
                return false;  // past max (and so never past 64 bits)
            }
            result = result * 10u + digit;
        }
        value = result;
        return true;
    }

    // Reads the decimal digits at the start of the NUL-terminated `text`, at most
    // `maxDigits` + 1 of them (maxDigits at most 18), into `value`; returns how many it read.
    // A result above maxDigits says that there are more digits than that (value then holds
    // the first maxDigits + 1). For prefix readers such as strtol's, without its cost.
    static unsigned ReadLeading(const char* text, unsigned maxDigits, uint64_t& value) {
        uint64_t result = 0;
        unsigned count = 0;
        for (; count <= maxDigits && text[count] >= '0' && text[count] <= '9'; ++count) {
            result = result * 10u + static_cast<uint64_t>(text[count] - '0');
        }
        value = result;
        return count;
    }
};

}  // namespace zil
}  // namespace qv
