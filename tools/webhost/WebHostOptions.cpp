// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/webhost/WebHostOptions.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "qv/zil/DecimalText.h"

namespace qv {
namespace devtools {

const char* WebHostOptions::Usage() {
    // The install path is a string-literal macro joined by adjacent-literal concatenation, so the
    // whole text is one constant and nothing is allocated.
    return "Usage: qv-webhost [OPTION]...\n"
           "Loads the web-service plug-in, initialises it and serves HTTP requests\n"
           "/<anything>/<operation> with it until SIGINT, SIGTERM or SIGHUP, then\n"
           "finalises it. GET and POST run the operation, HEAD answers GET's headers\n"
           "without the body, other methods get 405. Request variables come from the\n"
           "query string, a form body (application/x-www-form-urlencoded), then the\n"
           "headers (any case, '-' and '_' alike).\n"
           "\n"
           "  --plugin PATH         the plug-in; default: the one built beside this\n"
           "                        executable (../lib/libqv_variable_iotolvane.so) when\n"
           "                        present, else the installed one, relative to this\n"
           "                        executable at\n"
           "                        " QV_INSTALLED_PLUGIN_FROM_BINDIR
           "\n"
           "  --listen HOST:PORT    host name or address to listen on, IPv6 in brackets\n"
           "                        (default 127.0.0.1:8080; port 0 picks a free port)\n"
           "  --threads N           request threads calling the plug-in (default 4, 1..256)\n"
           "  --registry MODE       embedded (default): start a development registry on\n"
           "                        /tmp/qvPortableRegistry when nothing listens there;\n"
           "                        external: use whatever listens there\n"
           "  --max-connections N   open connections at most (default 256, 1..65536);\n"
           "                        more are closed at once\n"
           "  --idle-timeout S      seconds for a request's headers, and idle between\n"
           "                        requests (default 15, 1..3600)\n"
           "  --read-timeout S      seconds for a request's body and for writing an\n"
           "                        answer (default 30, 1..3600)\n"
           "  -h, --help            print this text and exit\n"
           "  --version             print the version and exit\n"
           "\n"
           "Prints 'listening on http://HOST:PORT' once ready; one access-log line per\n"
           "request on stderr, and the plug-in's system-log lines there too (set\n"
           "QV_LOG_STDERR=0 to keep them in the system log alone).\n"
           "\n"
           "Exit status:\n"
           "  0  stopped by a signal after Finalize\n"
           "  1  could not start (plug-in, address, registry socket)\n"
           "  2  usage error\n";
}

namespace {

// Splits HOST:PORT or [IPV6]:PORT; false when it is neither.
bool SplitHostPort(const std::string& text, std::string& host, uint64_t& port) {
    // The last colon splits off the port, so "[::1]:8081" gives host "[::1]" and port 8081 before
    // the brackets are dropped; no colon, or a port above 65535, is refused.
    const std::string::size_type colon = text.rfind(':');
    if (colon == std::string::npos ||
        !zil::DecimalText::Parse(std::string_view(text).substr(colon + 1), 65535, port)) {
        return false;
    }
    host = text.substr(0, colon);
    if (!host.empty() && host.front() == '[') {
        // Brackets must enclose at least one character: "[]:80" has a host of size 2 and is
        // refused.
        if (host.size() < 3 || host.back() != ']') {
            return false;
        }
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // an IPv6 address needs its brackets
    }
    // An empty host, as in ":80", is refused.
    return !host.empty();
}

// The parse checks the upper bound and this line the lower one, e.g. --threads=0 fails against
// 1..256; target is written only on success.
bool SetNumber(const std::string& option, const std::string& value, uint64_t low, uint64_t high,
               unsigned& target, std::string& error) {
    uint64_t number = 0;
    if (!zil::DecimalText::Parse(value, high, number) || number < low) {
        error = option + " needs a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", got '" + value + "'";
        return false;
    }
    // No caller passes a high above 65536, so the number fits an unsigned.
    target = static_cast<unsigned>(number);
    return true;
}

}  // namespace

bool WebHostOptions::Parse(int argc, const char* const* argv, std::string& error) {
    // Only these options take a value; any other dash argument except the help and version flags
    // is unknown.
    static const char* const kValued[] = {"--plugin",      "--listen",          "--threads",
                                          "--registry",    "--max-connections", "--idle-timeout",
                                          "--read-timeout"};
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Help and version are only flagged; parsing continues, so a later bad argument still
        // fails.
        if (argument == "--help" || argument == "-h") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        // A word not starting with '-' is a stray argument, since none are positional.
        if (argument.compare(0, 1, "-") != 0) {
            error = "unexpected argument '" + argument + "'";
            return false;
        }
        std::string value;
        bool hasValue = false;
        const std::string::size_type equals = argument.find('=');
        // Only long options take the --name=value form; "-x=1" stays whole and is then unknown.
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            hasValue = true;
        }
        bool known = false;
        for (const char* name : kValued) {
            // Exact comparison, so a prefix such as "--thread" is unknown.
            known = known || argument == name;
        }
        if (!known) {
            error = "unknown option '" + argument + "'";
            return false;
        }
        // Otherwise the next word is the value even when it starts with '-', so "--plugin
        // --threads" sets the plug-in path to "--threads".
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = argument + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        // A later occurrence of an option overrides an earlier one; an error returns at once,
        // leaving options parsed before it in place.
        uint64_t number = 0;
        if (argument == "--plugin") {
            plugin = value;
        } else if (argument == "--listen") {
            if (!SplitHostPort(value, address, number)) {
                error = "--listen needs HOST:PORT or [IPV6]:PORT, got '" + value + "'";
                return false;
            }
            // The port fits 16 bits because SplitHostPort refuses values above 65535.
            port = static_cast<uint16_t>(number);
        } else if (argument == "--threads") {
            if (!SetNumber(argument, value, 1, 256, threads, error)) {
                return false;
            }
        } else if (argument == "--registry") {
            if (value != "embedded" && value != "external") {
                error = "--registry is embedded or external, got '" + value + "'";
                return false;
            }
            embeddedRegistry = value == "embedded";
        } else if (argument == "--max-connections") {
            if (!SetNumber(argument, value, 1, 65536, maxConnections, error)) {
                return false;
            }
        } else if (!SetNumber(
                       argument, value, 1, 3600,
                       argument == "--idle-timeout" ? idleTimeoutSeconds : readTimeoutSeconds,
                       error)) {
            return false;
        }
    }
    return true;
}

}  // namespace devtools
}  // namespace qv
