// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/webhost/FormDecoding.h"

#include "qv/zil/HexText.h"

namespace qv {
namespace devtools {

// `decoded` is cleared first, so on false it holds only a partial result. Example with
// plusIsSpace: "a%2Bb+c" gives "a+b c".
bool PercentDecode(const std::string& text, bool plusIsSpace, std::string& decoded) {
    decoded.clear();
    decoded.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Needs two characters after the '%'. For "%4" (size 2, i 0), 2 >= 2 rejects it; "%41"
            // passes.
            if (i + 2 >= text.size()) {
                return false;
            }
            const int high = zil::HexText::DigitValue(text[i + 1]);
            const int low = zil::HexText::DigitValue(text[i + 2]);
            // A negative DigitValue means the character is not a hex digit.
            if (high < 0 || low < 0) {
                return false;
            }
            // "%41" gives 4 * 16 + 1 = 65. The loop's ++i plus this step skip both digits.
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            decoded.push_back(' ');
        } else {
            decoded.push_back(c);
        }
    }
    return true;
}

// The loop runs while start <= size so that the text after the last '&' is handled too. start =
// end + 1 then passes size and ends it. "a=1&&b" adds a="1" and b="", and skips the empty middle
// pair.
bool AddFormPairs(const std::string& text, wsruntime::RequestVariables& variables) {
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find('&', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string pair = text.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c".
            const std::string::size_type equals = pair.find('=');
            std::string name;
            std::string value;
            if (!PercentDecode(pair.substr(0, equals), true, name) ||
                !PercentDecode(equals == std::string::npos ? "" : pair.substr(equals + 1), true,
                               value)) {
                // Pairs decoded before the bad one have already been added to `variables`.
                return false;
            }
            variables.AddExact(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return true;
}

bool SplitTarget(const std::string& target, std::string& operation, std::string& query) {
    // Since the target starts with '/', rfind below always finds a slash. A target ending in '/'
    // yields an empty operation and true.
    if (target.empty() || target[0] != '/') {
        return false;
    }
    const std::string::size_type mark = target.find('?');
    const std::string path = target.substr(0, mark);
    // `query` is set even when the operation then fails to decode.
    query = mark == std::string::npos ? "" : target.substr(mark + 1);
    const std::string::size_type slash = path.rfind('/');
    // Decoded without the '+' rule: "/a/op%20x?y=1" gives operation "op x" and query "y=1".
    return PercentDecode(path.substr(slash + 1), false, operation);
}

}  // namespace devtools
}  // namespace qv
