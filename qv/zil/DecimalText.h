// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Integers as decimal text, written backwards into the caller's buffer: digits only, a '-'
// first for a negative value (the most negative one included), no allocation, no locale.
// The one integer-to-decimal routine of the project; inline, stateless, any thread.
#pragma once

#include <cstddef>
#include <limits>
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
};

}  // namespace zil
}  // namespace qv
