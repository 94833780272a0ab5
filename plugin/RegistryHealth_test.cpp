// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/RegistryHealth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv/zil/osdep/testing/LogReader.h"

namespace qv::variable::remoteconfig {
namespace {

using zil::osdep::SystemLog;
using zil::osdep::testing::LogReader;

// The text after "identity[pid]: " of each line, with its priority in front.
std::vector<std::string> Texts(LogReader& reader) {
    std::vector<std::string> texts;
    for (const std::string& line : reader.Lines()) {
        texts.push_back(line.substr(0, line.find('>') + 1) + line.substr(line.find("]: ") + 3));
    }
    return texts;
}

TEST(RegistryHealth, LinesOnChangesOfStateOnly) {
    LogReader reader;
    reader.Start();
    SystemLog log("test", reader.Path());
    RegistryHealth health("/tmp/reg", log);
    const zil::ByteString op("close_session");

    health.Observe(op, 0);
    health.Observe(op, -356024);  // a registry's own code is an answer, not a failure
    EXPECT_TRUE(Texts(reader).empty());

    for (int i = 0; i < 1000; ++i) {
        health.Observe(op, -314707);
    }
    EXPECT_EQ(Texts(reader),
              std::vector<std::string>{"<27>registry on /tmp/reg failed: close_session answered "
                                       "-314707 (Connection refused)"});
    health.Observe(op, 0);
    health.Observe(op, 0);
    EXPECT_EQ(Texts(reader), std::vector<std::string>{"<29>registry on /tmp/reg answers again "
                                                      "after 1000 failed requests"});

    // Each of these is a line of its own kind; the failure line of this second outage is
    // within a minute of the first one and is counted, not written.
    health.Observe(op, -314730);
    health.Observe(op, -314898);
    health.Observe(op, -356060);
    health.Observe(op, -314730);
    EXPECT_EQ(Texts(reader),
              (std::vector<std::string>{
                  "<28>registry call close_session timed out; connection dropped",
                  "<28>registry sent a malformed answer to close_session; connection dropped",
                  "<28>registry closed the connection during close_session; the next request "
                  "reconnects"}));
    EXPECT_EQ(RegistryHealth::Describe(-314899),
              "no socket there, connection closed, or another socket error");
    EXPECT_EQ(RegistryHealth::Describe(-314708), "Connection reset by peer");
    EXPECT_EQ(RegistryHealth::Describe(-314727), "Operation canceled");  // the last row
}

}  // namespace
}  // namespace qv::variable::remoteconfig
