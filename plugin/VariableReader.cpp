// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/VariableReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ws_runtime/WsRuntime.h"
#include "plugin/StatusCodes.h"
#include "qv/zil/DecimalText.h"

namespace qv {
namespace variable {
namespace remoteconfig {

namespace {

// True when a reader may ask the runtime for `name`; otherwise the code says why not.
bool MayRead(const char* name, StatusRecord& status) {
    if (status.IsError()) {
        return false;
    }
    if (name == nullptr) {
        status.SetCode(kVariableWithoutName);
        return false;
    }
    return true;
}

// The first runtime call, with a null buffer: the value's size plus its NUL, or 0 (and
// kVariableAbsent) when the request has no such variable.
uint32_t AskSize(uint32_t handle, const char* name, StatusRecord& status) {
    uint32_t size = 0;
    ReadRequestVariable_C_REST_QV_GXWS_(handle, name, nullptr, &size);
    if (size == 0) {
        status.SetCode(kVariableAbsent);
    }
    return size;
}

// The second runtime call fills a string of exactly `size` bytes, NUL included.
void Fill(uint32_t handle, const char* name, uint32_t size, zil::ByteString& destination) {
    destination.resize(size - 1);
    ReadRequestVariable_C_REST_QV_GXWS_(handle, name, destination.data(), &size);
}

// Appends a string of size - 1 bytes and fills it: the runtime stores exactly size bytes,
// the value and its NUL, so the string's earlier bytes are never seen.
void AppendFilled(uint32_t handle, const char* name, uint32_t size, ArgumentList& arguments) {
    zil::ByteString& value = arguments.AppendForOverwrite(size - 1);
    ReadRequestVariable_C_REST_QV_GXWS_(handle, name, value.data(), &size);
}

}  // namespace

void ReadVariable(uint32_t handle, ArgumentList& arguments, const char* name,
                  StatusRecord& status) {
    if (!MayRead(name, status)) {
        return;
    }
    const uint32_t size = AskSize(handle, name, status);
    if (size == 0) {
        return;
    }
    // Filled in place at the end of the list: no second string and no swap per value.
    AppendFilled(handle, name, size, arguments);
}

void ReadVariableInto(uint32_t handle, zil::ByteString& destination, const char* name,
                      StatusRecord& status) {
    if (!MayRead(name, status)) {
        return;
    }
    const uint32_t size = AskSize(handle, name, status);
    if (size != 0) {
        Fill(handle, name, size, destination);
    }
}

void ReadNumberedVariable(uint32_t handle, ArgumentList& arguments, const char* base, int32_t index,
                          StatusRecord& status) {
    if (!MayRead(base, status)) {
        return;
    }
    // The name as "%s%ld" formats it, without snprintf, which costs more than the rest of
    // the read. The index in decimal, a '-' first when negative.
    char digits[zil::DecimalText::MaxLength<int32_t>()];
    char* const digitsEnd = digits + sizeof digits;
    char* const first = zil::DecimalText::WriteBackwards(index, digitsEnd);
    const size_t digitCount = static_cast<size_t>(digitsEnd - first);
    const size_t baseLength = std::strlen(base);
    char name[36];
    if (baseLength + digitCount < sizeof name) {
        std::memcpy(name, base, baseLength);
        if (digitCount == 1) {
            name[baseLength] = *first;  // indices below 10, the most common, without a call
        } else {
            std::memcpy(name + baseLength, first, digitCount);
        }
        name[baseLength + digitCount] = '\0';
        ReadVariable(handle, arguments, name, status);
        return;
    }
    // A base name longer than any in use: format it whole rather than cut it.
    std::vector<char> longName(baseLength + digitCount + 1);
    std::memcpy(longName.data(), base, baseLength);
    std::memcpy(longName.data() + baseLength, first, digitCount);
    longName[baseLength + digitCount] = '\0';
    ReadVariable(handle, arguments, longName.data(), status);
}

uint32_t CountOfLast(const ArgumentList& arguments) {
    if (arguments.empty()) {
        return 0;
    }
    // Plain decimal text of up to nine digits, the usual count, reads the same in every
    // locale and is parsed here; anything else is left to strtol.
    const char* text = arguments.back().c_str();
    const bool negative = *text == '-';
    const char* digit = (negative || *text == '+') ? text + 1 : text;
    uint32_t value = 0;
    int digits = 0;
    for (; digits < 10 && *digit >= '0' && *digit <= '9'; ++digit, ++digits) {
        value = value * 10 + static_cast<uint32_t>(*digit - '0');
    }
    if (digits >= 1 && digits <= 9) {
        return negative ? 0u - value : value;
    }
    const long parsed = std::strtol(text, nullptr, 10);
    // long is 64-bit on the workstation: clamp as the 32-bit target's strtol does.
    const long clamped = parsed > INT32_MAX ? INT32_MAX : (parsed < INT32_MIN ? INT32_MIN : parsed);
    return static_cast<uint32_t>(static_cast<int32_t>(clamped));
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
