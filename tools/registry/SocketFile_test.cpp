#include "tools/registry/SocketFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include <boost/system/system_error.hpp>

#include "tools/registry/RegistryServer.h"

namespace qv {
namespace devtools {
namespace {

// A Unix socket bound at path; listening or not.
int BoundSocket(const std::string& path, bool listening) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (listening) {
        EXPECT_EQ(listen(fd, 4), 0);
    }
    return fd;
}

std::string StartError(const std::string& path) {
    RegistryServer server(path);
    try {
        server.Start();
    } catch (const boost::system::system_error& error) {
        return error.what();
    }
    return "";
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

TEST(RegistrySocketFile, ClaimsOnlyStaleSocketsAndRemovesOnlyItsOwn) {
    char pattern[] = "/tmp/qv-socketfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    const std::string path = directory + "/registry";

    // A file of another kind is left alone, and the refusal names the path.
    std::ofstream(path) << "notes";
    EXPECT_NE(StartError(path).find(path + " exists and is not a socket"), std::string::npos);
    EXPECT_TRUE(Exists(path));
    unlink(path.c_str());
    mkdir(path.c_str(), 0700);
    EXPECT_NE(StartError(path).find(path), std::string::npos);
    rmdir(path.c_str());

    // A live listener is refused and keeps its socket; a stale socket is replaced.
    const int live = BoundSocket(path, true);
    EXPECT_NE(StartError(path).find("a registry already listens on " + path), std::string::npos);
    EXPECT_TRUE(Exists(path));
    close(live);
    EXPECT_EQ(StartError(path), "");
    EXPECT_FALSE(Exists(path));  // removed again on exit: it was this registry's own

    // A socket that replaced ours at the path is not ours to remove.
    {
        RegistryServer server(path);
        server.Start();
        unlink(path.c_str());
        close(BoundSocket(path, false));
    }
    EXPECT_TRUE(Exists(path));
    unlink(path.c_str());

    {  // a server restarted on its own stale socket
        RegistryServer server(path);
        server.Start();
        server.Stop();
        EXPECT_NO_THROW(server.Start());
    }
    EXPECT_EQ(rmdir(directory.c_str()), 0);
}

}  // namespace
}  // namespace devtools
}  // namespace qv
