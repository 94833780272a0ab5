// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// qv-discover: lists the targets on the local network that announce remote configuration
// ("_qv-iovar._tcp"), one line per target, and ends once the browse is complete.
#include "tools/discover/Discoverer.h"

#include "qv/zil/DecimalText.h"
#include "qv/zil/Utf8Repair.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Kept in step with the code: the column order matches FormatTarget, the range 1 to 3600 matches
// ParseSeconds, and the exit codes match the returns of main.
const char kUsage[] =
    "Usage: qv-discover [OPTION]...\n"
    "Browses for targets announcing _qv-iovar._tcp through the Avahi daemon, resolves\n"
    "each and prints one line per target and address, fields separated by TABs:\n"
    "  NAME HOST ADDRESS PORT MAC=MAC supportTolvane=VALUE\n"
    "(\"-\" stands for a missing TXT value). In names and values every byte that is a\n"
    "control character, a backslash or not UTF-8 is written as a backslash and three\n"
    "decimal digits (\\009 for a TAB, \\092 for a backslash), as avahi-browse does, so\n"
    "one target is always one line. It ends once the daemon has reported every\n"
    "service it knows of and each has been resolved. When the browse cannot be\n"
    "completed it says why on stderr and exits 1: after the time-out it lists the\n"
    "targets resolved until then; when there is no daemon, or the daemon or the bus\n"
    "goes away or restarts during the browse, it ends at once and lists nothing.\n"
    "\n"
    "  --timeout SECONDS   give up after SECONDS, 1 to 3600 (default 10)\n"
    "  --domain DOMAIN     browse DOMAIN (default local); bytes that are not UTF-8 are\n"
    "                      replaced by U+FFFD\n"
    "  -h, --help          print this text and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the browse completed (also with no target)\n"
    "  1  the Avahi daemon cannot be reached or went away (nothing on stdout), or the\n"
    "     browse fails or times out (the targets resolved until then on stdout)\n"
    "  2  usage error\n";

// Usage errors go to stderr, so stdout only ever carries target lines, and the tool exits 2.
int UsageError(const std::string& text) {
    std::fprintf(stderr, "qv-discover: %s (see --help)\n", text.c_str());
    return 2;
}

// Parse is given 3600 as its bound and zero is refused here, giving the range 1 to 3600 that the
// usage text states. seconds keeps its old value on failure.
bool ParseSeconds(const std::string& text, unsigned int& seconds) {
    uint64_t value = 0;
    if (!qv::zil::DecimalText::Parse(text, 3600, value) || value == 0) {
        return false;
    }
    seconds = static_cast<unsigned int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned int seconds = 10;
    std::string domain = "local";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help and version end parsing as soon as they are met, even if a bad option follows. An
        // earlier bad option has already returned 2.
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("qv-discover %s\n", QV_VERSION);
            return 0;
        }
        std::string value;
        const std::string::size_type equals = arg.find('=');
        // Only long options split at '=': "--timeout=30" gives arg "--timeout" and value "30",
        // while "-x=1" or "a=b" stays whole and is rejected below. "--help=x" is split too and so
        // reports unknown option '--help'.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        } else if (arg == "--timeout" || arg == "--domain") {
            // A trailing "--timeout" or "--domain" with nothing after it is a usage error, not a
            // read past the end of argv.
            if (i + 1 >= argc) {
                return UsageError(arg + " needs a value");
            }
            value = argv[++i];
        }
        if (arg == "--timeout") {
            if (!ParseSeconds(value, seconds)) {
                return UsageError("--timeout needs a number of seconds from 1 to 3600, got '" +
                                  value + "'");
            }
        } else if (arg == "--domain") {
            // An empty value, as from "--domain=", is refused here instead of being passed to
            // Avahi.
            if (value.empty()) {
                return UsageError("--domain needs a domain");
            }
            domain = value;
        } else if (arg.compare(0, 1, "-") == 0) {
            return UsageError("unknown option '" + arg + "'");
        } else {
            return UsageError("unexpected argument '" + arg + "'");
        }
    }

    qv::tools::discover::Discoverer discoverer;
    // libdbus aborts the process on a string that is not UTF-8.
    domain = qv::zil::Utf8Repair::Repair(domain);
    // The timeout is at most 3600 s, so 3600 * 1000 = 3600000 ms fits in unsigned int.
    const bool complete = discoverer.Run("_qv-iovar._tcp", domain.c_str(), seconds * 1000u);
    // After a time-out the targets resolved so far are listed (exit 1 says the list may lack
    // some); after the daemon or the bus went away nothing is: what it had said may no longer
    // hold, and a reader of stdout must not take it for the network.
    if (complete || discoverer.TimedOut()) {
        for (const auto& target : discoverer.Targets()) {
            std::cout << qv::tools::discover::FormatTarget(target) << '\n';
        }
        std::cout.flush();
    }
    if (!complete) {
        std::string why = discoverer.Error();
        // After a failure other than the time-out the targets were not printed, so only their
        // count is added, e.g. "(3 seen until then, not listed)".
        if (!discoverer.TimedOut() && !discoverer.Targets().empty()) {
            why += " (" + std::to_string(discoverer.Targets().size()) +
                   " seen until then, not listed)";
        }
        std::fprintf(stderr, "qv-discover: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
