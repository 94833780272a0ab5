// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/VariableReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ws_runtime/WsRuntime.h"
#include "plugin/RequestCodes.h"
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

// The second runtime call, into `buffer` of exactly `size` bytes. True only when it stored
// the whole value the first call announced: for a request the host no longer has it stores
// nothing and returns -1, and a value that changed between the calls has another size (the
// buffer then holds part of it, or it and bytes of an earlier value). Anything else in the
// buffer must never be sent as this request's value.
bool Fill(uint32_t handle, const char* name, uint32_t size, char* buffer) {
    uint32_t stored = size;
    return ReadRequestVariable_C_REST_QV_GXWS_(handle, name, buffer, &stored) == 0 &&
           stored == size;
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
    // Filled in place at the end of the list: no second string and no swap per value. The
    // value's block may be a kept one holding an earlier request's bytes, so a value the
    // second call did not fill whole is taken back and the variable counts as absent.
    zil::ByteString& value = arguments.AppendForOverwrite(size - 1);
    if (!Fill(handle, name, size, value.data())) {
        arguments.PopBack();
        status.SetCode(kVariableAbsent);
    }
}

void ReadVariableInto(uint32_t handle, zil::ByteString& destination, const char* name,
                      StatusRecord& status) {
    if (!MayRead(name, status)) {
        return;
    }
    const uint32_t size = AskSize(handle, name, status);
    if (size == 0) {
        return;
    }
    zil::ByteString value;
    value.resize(size - 1);
    if (Fill(handle, name, size, value.data())) {
        destination.swap(value);
    } else {
        status.SetCode(kVariableAbsent);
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
    // Plain decimal text of up to nine digits (an optional sign first), the usual count,
    // reads the same in every locale and is parsed here; anything else is left to strtol.
    const char* text = arguments.back().c_str();
    const bool negative = *text == '-';
    uint64_t value = 0;
    const unsigned digits =
        zil::DecimalText::ReadLeading((negative || *text == '+') ? text + 1 : text, 9, value);
    if (digits >= 1 && digits <= 9) {
        const uint32_t count = static_cast<uint32_t>(value);
        return negative ? 0u - count : count;
    }
    const long parsed = std::strtol(text, nullptr, 10);
    // long is 64-bit on the workstation: clamp as the 32-bit target's strtol does.
    const long clamped = parsed > INT32_MAX ? INT32_MAX : (parsed < INT32_MIN ? INT32_MIN : parsed);
    return static_cast<uint32_t>(static_cast<int32_t>(clamped));
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
