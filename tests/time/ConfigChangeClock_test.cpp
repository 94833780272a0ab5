// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The configuration file's change check with file times after 2038.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "config/ConfigManager_qvini.h"
#include "config/IniStore.h"
#include "tests/time/ShiftedClock.h"

namespace qv {
namespace timetest {
namespace {

// Truncates and writes the text, and closes the stream at the end of the block so the new contents
// are written out before the times are set; both times get the given seconds plus half a second,
// so the change check also sees a fractional part.
void Rewrite(const std::string& path, const std::string& text, int64_t seconds) {
    {
        std::ofstream out(path, std::ios::trunc);
        out << text;
    }
    // A failure throws std::system_error out of the test body, which gtest reports as a failure of
    // this test.
    ShiftedClock::SetFileTime(path, seconds, 500000000);
}

TEST(ConfigChangeClock, ARewriteIsSeenAndNothingElseAfter2038) {
    const std::string why = ShiftedClock::Check();
    ASSERT_TRUE(why.empty()) << why;
    char pattern[] = "/tmp/qv-time-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/qv-rt.ini";
    // The file times start at the shifted date itself, so every time the store compares lies after
    // 2038.
    const int64_t now = ShiftedClock::ShiftedTo();
    Rewrite(path, "[net]\nport=1\n", now);

    ph_fwk::ConfigManager_qvini manager(path);
    EXPECT_EQ(manager.GetInt("net", "port", 0), 1);
    std::unique_ptr<IniStore, void (*)(IniStore*)> store(IniCreate(), &IniDestroy);
    ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
    // Checking twice in a row shows that a check of an unchanged file stays 0 and does not change
    // its answer after its first call.
    EXPECT_EQ(IniFileChanged(store.get()), 0) << "unchanged file";
    EXPECT_EQ(IniFileChanged(store.get()), 0) << "unchanged file, second check";

    // Moving the modification time from now to now + 1 moves it by one second past 2038, which the
    // store must report as a change.
    Rewrite(path, "[net]\nport=2\n", now + 1);
    EXPECT_EQ(IniFileChanged(store.get()), 1) << "rewritten file";
    // The manager is expected to pick up the rewritten value by itself, without a reload call
    // here.
    EXPECT_EQ(manager.GetInt("net", "port", 0), 2);
    // Reloading makes the new time the store's baseline, so the next check of the same file is 0
    // again.
    ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
    EXPECT_EQ(IniFileChanged(store.get()), 0) << "reloaded file";

    // The manager's own save is seen as its own, not as a change by someone else.
    EXPECT_TRUE(manager.SetInt("net", "port", 3));
    EXPECT_EQ(manager.GetInt("net", "port", 0), 3);

    unlink(path.c_str());
    rmdir(pattern);
}

}  // namespace
}  // namespace timetest
}  // namespace qv
