// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/SystemLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qv/zil/osdep/LogEvent.h"
#include "qv/zil/osdep/testing/LogReader.h"

namespace qv {
namespace zil {
namespace osdep {
namespace {

using Level = SystemLog::Level;
using testing::LogReader;

TEST(SystemLog, SyslogFormatCutAndReconnect) {
    LogReader reader;
    SystemLog log("ident", reader.Path());
    log.Write(Level::kInfo, "no reader yet");
    EXPECT_EQ(log.Dropped(), 1u);

    reader.Start();
    log.Write(Level::kError, "registry down");
    log.Write(Level::kNotice, std::string(1000, 'x').c_str());
    std::vector<std::string> lines = reader.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string pid = std::to_string(getpid());
    // Facility daemon (3): priority 8 * 3 + level.
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex("<27>[A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] ident\\[" + pid +
                   "\\]: registry down")))
        << lines[0];
    EXPECT_EQ(lines[1].compare(0, 4, "<29>"), 0);
    EXPECT_EQ(lines[1].substr(lines[1].find(": ") + 2), std::string(SystemLog::kMaxLineBytes, 'x'));

    // The reader restarts: the next line connects again.
    reader.Stop();
    log.Write(Level::kInfo, "lost");
    reader.Start();
    log.Write(Level::kInfo, "back");
    lines = reader.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(": back"), std::string::npos);
    EXPECT_EQ(log.Dropped(), 2u);
}

TEST(SystemLog, AReaderThatNeverReadsCostsOnlyTheLines) {
    LogReader reader;
    reader.Start();
    SystemLog log("ident", reader.Path());
    constexpr uint64_t kLines = 5000;  // far beyond what the socket queues
    for (uint64_t i = 0; i < kLines; ++i) {
        log.Write(Level::kWarning, "line");  // a blocking send would hang here
    }
    const uint64_t received = reader.Lines().size();
    EXPECT_GT(log.Dropped(), 0u);
    EXPECT_EQ(received + log.Dropped(), kLines);
}

// Reports within an interval after a written line are counted, and the next line says how
// many; the count starts again after each line.
TEST(LogEvent, OneLineAnIntervalWithTheSuppressedCount) {
    constexpr int kIntervalMs = 300;
    LogReader reader;
    reader.Start();
    SystemLog log("ident", reader.Path());
    LogEvent event(Level::kError, kIntervalMs, log);
    const std::pair<int, const char*> bursts[] = {
        {1000, ": failure 0"}, {2, ": failure 1000 (999 like it suppressed)"}, {1, " (1 like it"}};
    int sent = 0;
    for (const auto& burst : bursts) {
        if (sent != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kIntervalMs + 50));  // it passes
        }
        for (int i = 0; i < burst.first; ++i) {
            event.Report("failure %d", sent++);
        }
        const std::vector<std::string> lines = reader.Lines();
        ASSERT_EQ(lines.size(), 1u) << burst.second;
        EXPECT_NE(lines[0].find(burst.second), std::string::npos) << lines[0];
    }
}

}  // namespace
}  // namespace osdep
}  // namespace zil
}  // namespace qv
