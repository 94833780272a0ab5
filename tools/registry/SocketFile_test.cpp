// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/registry/SocketFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <boost/system/system_error.hpp>

#include "tools/registry/RegistryServer.h"

namespace qv {
namespace devtools {
namespace {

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

// A plain file, a live registry, a stale socket and another's socket at the path are the
// end-to-end test's (tests/tools/tools_e2e.sh); here the cases it does not make.
TEST(RegistrySocketFile, RefusesAFolderAndRestartsOnItsOwnStaleSocket) {
    char pattern[] = "/tmp/qv-socketfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    const std::string path = directory + "/registry";

    mkdir(path.c_str(), 0700);
    EXPECT_NE(StartError(path).find(path + " exists and is not a socket"), std::string::npos);
    EXPECT_TRUE(Exists(path));
    rmdir(path.c_str());

    {
        RegistryServer server(path);
        server.Start();
        server.Stop();
        EXPECT_NO_THROW(server.Start());
    }
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(rmdir(directory.c_str()), 0);
}

}  // namespace
}  // namespace devtools
}  // namespace qv
