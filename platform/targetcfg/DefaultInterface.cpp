// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "platform/targetcfg/DefaultInterface.h"

#include <net/if.h>
#include <net/route.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "qv/zil/DecimalText.h"
#include "qv/zil/HexText.h"

namespace qv::platform::targetcfg {

namespace {

// Chooses the default network interface and its MAC address from plain data rather than system
// calls. DefaultRouteInterface scans route-table text for an up IPv4 default route and returns its
// interface name, or an empty string. ChooseDefaultMac takes that name and a list of link
// interfaces and picks an address. The two functions share no state: the caller passes the first's
// result into the second. IsZero is used only by the fallback in ChooseDefaultMac.
bool IsZero(const MacAddress& mac) {
    return std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

std::string DefaultRouteInterface(const std::string& routeTable) {
    std::istringstream in(routeTable);
    std::string line;
    std::string best;
    uint64_t bestMetric = UINT64_MAX;
    bool found = false;
    // The first line is always skipped as the header, even when it holds a default route.
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {  // "Iface Destination Gateway Flags RefCnt Use Metric Mask ..."
            header = false;
            continue;
        }
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        // Lines with fewer than eight fields are skipped; any extra fields such as MTU are
        // ignored.
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >>
              mask)) {
            continue;
        }
        // Hexadecimal addresses and flags of 32 bits, a decimal metric.
        uint64_t dest = 0, msk = 0, flg = 0, met = 0;
        if (!zil::HexText::Parse(destination, UINT32_MAX, dest) ||
            !zil::HexText::Parse(mask, UINT32_MAX, msk) ||
            !zil::HexText::Parse(flags, UINT32_MAX, flg) ||
            !zil::DecimalText::Parse(metric, UINT32_MAX, met)) {
            continue;
        }
        // Both destination and mask must be 0: a route with mask 000000FF is not a default route.
        if (dest != 0 || msk != 0 || (flg & RTF_UP) == 0) {
            continue;
        }
        // Strict less-than keeps the earlier line on a tie: eth2 and eth3, both at metric 100,
        // give eth2.
        if (!found || met < bestMetric) {
            best = iface;
            bestMetric = met;
            found = true;
        }
    }
    return best;
}

bool ChooseDefaultMac(const std::string& defaultName, const std::vector<LinkInterface>& links,
                      MacAddress& out) {
    // The named interface wins whenever it has six bytes, even if it is down or its address is all
    // zero.
    if (!defaultName.empty()) {
        for (const LinkInterface& link : links) {
            if (link.name == defaultName && link.hasMac) {
                out = link.mac;
                return true;
            }
        }
    }
    const LinkInterface* first = nullptr;
    for (const LinkInterface& link : links) {
        if (!link.hasMac || IsZero(link.mac) || (link.flags & IFF_UP) == 0 ||
            (link.flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        // The fallback takes the smallest name, not list order: eth1 listed before eth0 still
        // gives eth0.
        if (first == nullptr || link.name < first->name) {
            first = &link;
        }
    }
    if (first == nullptr) {
        return false;
    }
    out = first->mac;
    return true;
}

}  // namespace qv::platform::targetcfg
