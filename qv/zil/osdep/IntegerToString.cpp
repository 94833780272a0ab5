// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/IntegerToString.h"

#include "qv/zil/DecimalText.h"
#include "qv/zil/Exceptions.h"

namespace qv {
namespace zil {
namespace osdep {

namespace {

const wchar_t kDigits[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

template <typename U>
WideString FormatUnsigned(U value, uint32_t radix) {
    // Radix 0 must be caught here, before `value % radix` divides by it, because the radix-10 path
    // never calls Digit. Radix 1 and radices above 36 are rejected by Digit on the first pass of
    // the loop.
    if (radix == 0) {
        QV_THROW(exception::UnableToConvert());
    }
    // One element per bit, plus the terminator that stays 0.
    constexpr uint32_t kBits = sizeof(U) * 8;
    // Radix 2 needs the most digits, one per bit. For example, uint64_t needs 64 digits plus the
    // terminator, so any radix of 2 or more fits.
    wchar_t digits[kBits + 1];
    wchar_t* position = digits + kBits;
    *position = 0;
    if (radix == 10) {
        // The common case, with a constant divisor the compiler turns into a multiply.
        position = DecimalText::WriteBackwards(value, position);
    } else {
        // A do-while runs at least once, so a value of 0 still writes the single digit "0".
        do {
            if (position == digits) {
                QV_THROW(exception::UnableToConvert());
            }
            *--position = Digit(static_cast<uint32_t>(value % radix), radix);
            // The cast back to U is needed because uint8_t and uint16_t promote to int in the
            // division.
            value = static_cast<U>(value / radix);
        } while (value != 0);
    }
    // The length is the count of digits written. For example, 255 in radix 16 leaves position two
    // slots before the terminator, which gives "FF" with length 2.
    return WideString(position, static_cast<uint32_t>(digits + kBits - position));
}

template <typename S>
WideString FormatSigned(S value, uint32_t radix) {
    using U = std::make_unsigned_t<S>;
    // Only radix 10 gets a sign. In any other radix the value is cast to unsigned, so int32_t -5
    // becomes 0xFFFFFFFB and prints "FFFFFFFB".
    if (radix == 10 && value < 0) {
        // The two's-complement negation, exact for the most negative value too.
        const U magnitude = static_cast<U>(U(0) - static_cast<U>(value));
        return WideString(L"-") + FormatUnsigned(magnitude, radix);
    }
    return FormatUnsigned(static_cast<U>(value), radix);
}

}  // namespace

// Digit alone enforces the range 2 to 36, which keeps the index into kDigits below 36.
wchar_t Digit(uint32_t value, uint32_t radix) {
    if (radix < 2 || radix > 36 || value >= radix) {
        QV_THROW(exception::UnableToConvert());
    }
    return kDigits[value];
}

WideString IntegerToString(uint8_t value, uint32_t radix) { return FormatUnsigned(value, radix); }
WideString IntegerToString(uint16_t value, uint32_t radix) { return FormatUnsigned(value, radix); }
WideString IntegerToString(uint32_t value, uint32_t radix) { return FormatUnsigned(value, radix); }
WideString IntegerToString(uint64_t value, uint32_t radix) { return FormatUnsigned(value, radix); }
WideString IntegerToString(int8_t value, uint32_t radix) { return FormatSigned(value, radix); }
WideString IntegerToString(int16_t value, uint32_t radix) { return FormatSigned(value, radix); }
WideString IntegerToString(int32_t value, uint32_t radix) { return FormatSigned(value, radix); }
WideString IntegerToString(int64_t value, uint32_t radix) { return FormatSigned(value, radix); }

}  // namespace osdep
}  // namespace zil
}  // namespace qv
