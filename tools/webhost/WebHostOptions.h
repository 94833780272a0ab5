// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The command line of qv-webhost. Parse never throws: it returns false with a message that
// names the unknown option, stray argument or bad value. Used by the main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace qv {
namespace devtools {

struct WebHostOptions {
    std::string plugin;                 // empty: the plug-in built beside the executable
    std::string address = "127.0.0.1";  // a host name or address, IPv6 without brackets
    uint16_t port = 8080;
    unsigned threads = 4;
    bool embeddedRegistry = true;
    unsigned maxConnections = 256;
    unsigned idleTimeoutSeconds = 15;  // for a request's headers, and between requests
    unsigned readTimeoutSeconds = 30;  // for a request's body, and for writing an answer
    bool help = false;
    bool version = false;

    bool Parse(int argc, const char* const* argv, std::string& error);
    static const char* Usage();
};

}  // namespace devtools
}  // namespace qv
