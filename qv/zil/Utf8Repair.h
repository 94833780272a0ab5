// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Makes text safe to hand to D-Bus and the Avahi daemon as a string: libdbus aborts the
// process on a string that is not UTF-8, and the daemon refuses names with noncharacters.
// Stateless, any thread; may throw std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

namespace qv {
namespace zil {

class Utf8Repair {
public:
    Utf8Repair() = delete;

    // The text with every ill-formed sequence (a stray continuation byte, C0, C1, F5 to FF,
    // an overlong form, a surrogate, a value above U+10FFFF, a sequence cut short) and every
    // noncharacter (U+FDD0 to U+FDEF, U+xxFFFE, U+xxFFFF) replaced by U+FFFD. An ill-formed
    // sequence is replaced as its longest valid start (one U+FFFD for "\xE2\x82", two for
    // "\xC0\xAF"). Valid text comes back unchanged.
    static std::string Repair(std::string_view text);

    // The length of the well-formed UTF-8 sequence that starts at text[at] (1 to 4), or 0
    // when the bytes there are not one. at must lie inside text.
    static std::size_t SequenceLength(std::string_view text, std::size_t at);

    // The longest start of valid UTF-8 text that is at most maxBytes long and ends on a
    // character boundary.
    static std::string_view Prefix(std::string_view text, std::size_t maxBytes);
};

}  // namespace zil
}  // namespace qv
