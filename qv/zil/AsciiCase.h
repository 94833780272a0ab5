// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// ASCII letter case, as toupper and strcasecmp treat it in the "C" locale: only a to z
// fold (to A to Z); every other byte, those from 128 up included, stands for itself. The
// one case-insensitive byte comparison of the project; inline, stateless, any thread.
#pragma once

#include <string_view>

namespace qv {
namespace zil {

class AsciiCase {
public:
    AsciiCase() = delete;

    // The byte upper-cased, as an unsigned value (what toupper returns for it).
    static constexpr unsigned char Upper(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
    }

    // Equal lengths and equal bytes after upper-casing.
    static constexpr bool Equal(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::string_view::size_type i = 0; i < a.size(); ++i) {
            if (Upper(a[i]) != Upper(b[i])) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace zil
}  // namespace qv
