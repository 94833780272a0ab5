// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/TxtList.h"

#include "advertise/MdnsError.h"
#include "platform/targetcfg/targetcfg.h"

#include <cstdio>
#include <cstring>

namespace qv::variable::remoteconfig {

// A null address is ignored; otherwise whatever *list held before is overwritten without being
// freed, so a pointer that was never set up can be passed in.
void TxtListNew(AvahiStringList** list) {
    if (list != nullptr) {
        *list = avahi_string_list_new(static_cast<const char*>(nullptr),
                                      static_cast<const char*>(nullptr));
    }
}

int TxtListAddPair(AvahiStringList** list, const char* key, int valueLength,
                   const std::uint8_t* value) {
    // A null value is accepted only with length 0, so ("empty", 0, "") passes and ("k", 1,
    // nullptr) does not.
    if (list == nullptr || key == nullptr || valueLength < 0 ||
        (value == nullptr && valueLength > 0)) {
        return kMdnsInvalidArgument;
    }
    // The explicit length lets the value hold NUL bytes: ("bin", 3, "a\0b") stores the 7 bytes
    // "bin=a\0b" as the new head node.
    AvahiStringList* grown = avahi_string_list_add_pair_arbitrary(
        *list, key, value, static_cast<std::size_t>(valueLength));
    if (grown == nullptr) {
        // Avahi keeps the old list on failure; release it rather than lose it.
        avahi_string_list_free(*list);
        *list = nullptr;
        return kMdnsNoMemory;
    }
    *list = grown;
    return kMdnsOk;
}

int TxtListHasKey(AvahiStringList** list, const char* key) {
    if (list == nullptr || *list == nullptr || key == nullptr) {
        return 0;
    }
    // Avahi matches the whole key, so "support" is not found in a list holding
    // "supportTolvane=yes".
    return avahi_string_list_find(*list, key) != nullptr ? 1 : 0;
}

void TxtListFree(AvahiStringList** list) {
    if (list != nullptr) {
        avahi_string_list_free(*list);
        *list = nullptr;
    }
}

int FormatDefaultMac(char* buffer) {
    unsigned char mac[6] = {};
    // Only a zero result from the library counts as success, and the buffer is written only after
    // it.
    if (buffer == nullptr || targetcfgGetDefaultMACAddress(mac, sizeof mac) != 0) {
        return kMdnsFailure;
    }
    // Each byte becomes two upper-case hex digits: {0x0a,0x1a,0x2b,0x3c,0x4d,0xf0} gives
    // "0A:1A:2B:3C:4D:F0", 17 characters plus the NUL, which fills kMacTextSize exactly.
    std::snprintf(buffer, kMacTextSize, "%.02X:%.02X:%.02X:%.02X:%.02X:%.02X", mac[0], mac[1],
                  mac[2], mac[3], mac[4], mac[5]);
    return kMdnsOk;
}

int TxtAddDefaultMac(AvahiStringList** list) {
    // Checking the key first means the MAC library is not called when the list already has "MAC".
    if (list == nullptr || TxtListHasKey(list, "MAC") != 0) {
        return kMdnsOk;
    }
    char text[kMacTextSize];
    if (FormatDefaultMac(text) != kMdnsOk) {
        return kMdnsFailure;
    }
    // The length is 17 and leaves out the NUL, so the TXT value has no trailing zero byte.
    return TxtListAddPair(list, "MAC", static_cast<int>(std::strlen(text)),
                          reinterpret_cast<const std::uint8_t*>(text));
}

}  // namespace qv::variable::remoteconfig
