// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// log_collector PATH OUT [--never-read]: a stand-in for the system logger inside a test's
// private namespaces. Binds a datagram socket at PATH and appends every datagram it
// receives to OUT, one a line, until SIGTERM. With --never-read it binds and never reads,
// like a logger that is stuck.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc < 3 ? stderr : stdout,
                     "Usage: log_collector PATH OUT [--never-read]\n"
                     "Collects the datagrams sent to the socket PATH into the file OUT.\n");
        return argc < 3 ? 2 : 0;
    }
    const bool neverRead = argc > 3 && std::strcmp(argv[3], "--never-read") == 0;
    sockaddr_un address{};
    if (std::strlen(argv[1]) >= sizeof address.sun_path) {
        std::fprintf(stderr, "log_collector: path too long: %s\n", argv[1]);
        return 2;
    }
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    unlink(argv[1]);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("log_collector: bind");
        return 1;
    }
    chmod(argv[1], 0666);
    FILE* out = std::fopen(argv[2], "a");
    if (out == nullptr) {
        std::perror("log_collector: open");
        return 1;
    }
    std::fputs("ready\n", out);
    std::fflush(out);
    if (neverRead) {
        for (;;) {
            pause();
        }
    }
    char buffer[4096];
    for (;;) {
        const ssize_t length = recv(fd, buffer, sizeof buffer, 0);
        if (length >= 0) {
            std::fwrite(buffer, 1, static_cast<size_t>(length), out);
            std::fputc('\n', out);
            std::fflush(out);
        }
    }
}
