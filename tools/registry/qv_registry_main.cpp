// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// qv-registry: the development registry service. Answers every request frame on every
// connection with status 0 and the text "<operation>" then "\n<argument>" per argument.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "rpc/IPCClient.h"
#include "tools/registry/RegistryServer.h"

namespace {

// Called with stdout for --help. The default socket path fills the %s.
void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: qv-registry [OPTION]...\n"
                 "Serves the registry protocol on a Unix socket and answers every request\n"
                 "with status 0 and its operation name followed by one line per argument.\n"
                 "Stops cleanly on SIGTERM, SIGINT or SIGHUP. A socket at the path that\n"
                 "nobody listens on is replaced; any other file there, or a registry that\n"
                 "still listens, is left alone and refused. On exit only the socket this\n"
                 "registry made is removed.\n"
                 "\n"
                 "  --socket PATH   the socket to listen on (default %s)\n"
                 "  -h, --help      print this text and exit\n"
                 "  --version       print the version and exit\n"
                 "\n"
                 "Exit status:\n"
                 "  0  stopped by a signal\n"
                 "  1  cannot listen on the socket\n"
                 "  2  usage error\n",
                 qv::portableRegistry::rpc::IPCClient::kDefaultSocketPath);
}

// Returns 2, the usage-error exit status, so callers can write "return UsageError(...)".
int UsageError(const std::string& text) {
    std::fprintf(stderr, "qv-registry: %s (see --help)\n", text.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = qv::portableRegistry::rpc::IPCClient::kDefaultSocketPath;
    // Arguments are handled left to right and the first decision wins. "--bogus --help" is a usage
    // error, while "--help --bogus" prints help and exits 0.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("qv-registry %s\n", QV_VERSION);
            return 0;
        }
        // The separate form takes the next argument as the path, even if it begins with '-'.
        if (std::strcmp(argument, "--socket") == 0) {
            if (i + 1 >= argc) {
                return UsageError("--socket needs a path");
            }
            path = argv[++i];
        } else if (std::strncmp(argument, "--socket=", 9) == 0) {
            path = argument + 9;
        } else if (argument[0] == '-') {
            return UsageError(std::string("unknown option '") + argument + "'");
        } else {
            return UsageError(std::string("unexpected argument '") + argument + "'");
        }
        // Only the two --socket forms reach this check, because every other branch has already
        // returned.
        if (path.empty()) {
            return UsageError("--socket needs a path");
        }
    }

    // Block the stop signals before any thread starts, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // Threads created later, including the server's thread from Start, inherit this mask. A stop
    // signal then waits for sigwait instead of killing the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // Inside the try, a refused or failed Start becomes exit status 1 with the error text. The
        // destructor removes the socket on both paths.
        qv::devtools::RegistryServer server(path);
        server.Start();
        std::fprintf(stderr, "qv-registry: listening on %s\n", path.c_str());
        int received = 0;
        // Blocks until SIGTERM, SIGINT or SIGHUP arrives. The signal's number is not used.
        sigwait(&stopSignals, &received);
        server.Stop();
        std::fprintf(stderr, "qv-registry: stopped after %u requests\n", server.RequestCount());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qv-registry: %s\n", e.what());
        return 1;
    }
    // Exit status 0 means the registry was stopped by a signal.
    return 0;
}
