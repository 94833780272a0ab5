// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/webhost/HostRequestContext.h"

#include <string_view>

#include "qv/zil/DecimalText.h"

#include "qv/zil/Exceptions.h"

namespace qv {
namespace devtools {

// Only a reference to `variables` is kept, so they must outlive this context.
HostRequestContext::HostRequestContext(const std::string& operation,
                                       const wsruntime::RequestVariables& variables)
    : m_operation(zil::ByteString(operation.data(), static_cast<uint32_t>(operation.size()))),
      m_variables(variables) {}

// Returns 0 only on success. An absent or unparsable variable throws instead of returning an error
// code.
int32_t HostRequestContext::GetInt64Value(const zil::WideString& name, int64_t& value) {
    const zil::ByteString narrow(name);
    const std::string* text = m_variables.Find(std::string(narrow.data(), narrow.size()));
    if (text == nullptr || !ParseInt64(*text, value)) {
        throw zil::exception::UnableToConvert();
    }
    return 0;
}

bool HostRequestContext::ParseInt64(const std::string& text, int64_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const bool sign = negative || (!text.empty() && text[0] == '+');
    // The magnitude within the signed range: up to 2^63 below zero, 2^63 - 1 above.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    if (!zil::DecimalText::Parse(std::string_view(text).substr(sign ? 1 : 0), limit, magnitude)) {
        return false;
    }
    // Negating in unsigned arithmetic avoids signed overflow. For 2^63, 0 - magnitude wraps to
    // 2^63, which converts to the minimum int64.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

}  // namespace devtools
}  // namespace qv
