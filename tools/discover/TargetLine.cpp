// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/discover/TargetLine.h"

#include <avahi-common/malloc.h>

#include <cstdio>

#include "qv/zil/Utf8Repair.h"

namespace qv::tools::discover {

// Returns "-" both when the key is missing and when its pair cannot be read. A key listed without
// '=' yields a null value and so gives "", as the test's "flag" row shows.
std::string TxtValue(AvahiStringList* txt, const char* key) {
    AvahiStringList* item = avahi_string_list_find(txt, key);
    if (item == nullptr) {
        return "-";
    }
    char* foundKey = nullptr;
    char* value = nullptr;
    size_t size = 0;
    if (avahi_string_list_get_pair(item, &foundKey, &value, &size) != 0) {
        return "-";
    }
    // The value is copied with its size, so a NUL inside it is kept and later escaped as \000.
    // Both Avahi allocations are freed only after the copy.
    std::string text = value != nullptr ? std::string(value, size) : std::string();
    avahi_free(foundKey);
    avahi_free(value);
    return text;
}

std::string Escaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = zil::Utf8Repair::SequenceLength(text, at);
        // A byte that starts no valid sequence (length 0) is escaped on its own and the scan moves
        // on by one byte. Each byte of a broken sequence is therefore escaped separately:
        // "\xe2\x82" gives "\226\130".
        if (length == 0 || byte < 0x20 || byte == 0x7F || byte == '\\') {
            char code[5];
            // Five bytes hold the backslash, three digits and the terminator. A byte is at most
            // 255, so three digits always suffice.
            std::snprintf(code, sizeof code, "\\%03u", unsigned(byte));
            escaped += code;
            ++at;
        } else {
            escaped.append(text, at, length);
            at += length;
        }
    }
    return escaped;
}

std::string FormatTarget(const Target& target) {
    return Escaped(target.name) + '\t' + Escaped(target.host) + '\t' + Escaped(target.address) +
           '\t' + std::to_string(target.port) + "\tMAC=" + Escaped(target.mac) +
           "\tsupportTolvane=" + Escaped(target.supportTolvane);
}

}  // namespace qv::tools::discover
