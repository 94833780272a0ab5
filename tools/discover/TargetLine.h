// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// One discovered target as qv-discover prints it. Pure functions: safe from any thread.
#pragma once

#include <avahi-common/strlst.h>

#include <cstdint>
#include <string>

namespace qv::tools::discover {

// A resolved announcement.
struct Target {
    std::string name;
    std::string host;
    std::string address;
    std::uint16_t port = 0;
    std::string mac;             // "-" when the TXT record has no MAC
    std::string supportTolvane;  // "-" when absent
};

// The value of key in txt, or "-" when the key is absent ("" for a key without a value).
std::string TxtValue(AvahiStringList* txt, const char* key);

// The text with every byte that is a control character (below 0x20, 0x7F), a backslash
// or part of a sequence that is not UTF-8 written as a backslash and its three decimal
// digits ("\\009" for a TAB, "\\092" for a backslash), as avahi-browse does; valid
// UTF-8 characters stay as they are. So a field never holds a TAB or a line end.
std::string Escaped(const std::string& text);

// "name<TAB>host<TAB>address<TAB>port<TAB>MAC=<mac><TAB>supportTolvane=<value>", each text
// field Escaped.
std::string FormatTarget(const Target& target);

}  // namespace qv::tools::discover
