// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/Advertisement.h"

#include "advertise/testing/FakeAvahi.h"
#include "config/ConfigManager_qvini.h"

#include <avahi-common/error.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qv::variable::remoteconfig {
namespace {

using ::testing::ElementsAre;

// Resets the fake and stops around each test, because the announcement pointer is process-wide and
// would otherwise carry over into the next test.
class AdvertisementTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::Reset();
        char pattern[] = "/tmp/qv-advertise-test.XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place; the configuration file itself exists
        // only once a test calls WriteConfig.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
        m_path = m_dir + "/qv-rt.ini";
    }
    void TearDown() override {
        // Stops before the fake is reset and the files are removed, so a test that failed midway
        // still leaves the pointer null.
        StopAdvertisement();
        testing::Reset();
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
    }

    void WriteConfig(const std::string& text) { std::ofstream(m_path) << text; }

    std::string m_dir, m_path;
};

TEST_F(AdvertisementTest, AnnouncesTheHostNameWithTheTwoTxtPairs) {
    // The pointer is still null here, and MdnsServiceStop returns on null before any wrapper call,
    // so the fake's log stays empty.
    StopAdvertisement();  // without a start: nothing
    EXPECT_TRUE(testing::Fake().calls.empty());
    WriteConfig("[SYSTEMSETTINGS]\nHost_Name = \"lab rig 2\"\n");
    ph_fwk::ConfigManager_qvini config(m_path);
    EXPECT_EQ(0, StartAdvertisementFrom(config));
    ASSERT_NE(nullptr, CurrentAdvertisement());
    EXPECT_THAT(testing::Fake().addedNames, ElementsAre("lab rig 2 qv_variable_iotolvane"));
    EXPECT_EQ("_qv-iovar._tcp local 80", testing::Fake().lastType + " " +
                                             testing::Fake().lastDomain + " " +
                                             std::to_string(testing::Fake().lastPort));
    // The MAC pair is added by the publisher's start, with the address the fake hands out;
    // "supportTolvane" is the pair StartAdvertisementFrom adds.
    EXPECT_THAT(testing::Fake().lastTxt,
                ElementsAre("MAC=02:1A:2B:3C:4D:5E", "supportTolvane=yes"));

    // A second start while announcing keeps the running record (one client per process).
    MdnsService* running = CurrentAdvertisement();
    std::size_t mark = testing::Fake().Mark();
    // Returns kMdnsOk from the guard at the top of StartAdvertisementFrom, before the
    // configuration is read, so no wrapper call is logged after mark.
    EXPECT_EQ(0, StartAdvertisementFrom(config));
    EXPECT_EQ(running, CurrentAdvertisement());
    EXPECT_TRUE(testing::Fake().CallsSince(mark).empty());

    // Finalize twice: released once.
    StopAdvertisement();
    EXPECT_EQ(nullptr, CurrentAdvertisement());
    mark = testing::Fake().Mark();
    StopAdvertisement();
    EXPECT_TRUE(testing::Fake().CallsSince(mark).empty());
}

TEST_F(AdvertisementTest, EmptyOrMissingHostNameIsUnknownAndFailuresLeaveNoRecord) {
    EXPECT_EQ("unknown qv_variable_iotolvane", AdvertisedInstanceName(""));
    // Only an empty string becomes "unknown"; a single space is kept, which gives two spaces
    // before the suffix.
    EXPECT_EQ("  qv_variable_iotolvane", AdvertisedInstanceName(" "));  // used as stored

    {
        ph_fwk::ConfigManager_qvini missing(m_path);  // no file at all
        EXPECT_EQ(0, StartAdvertisementFrom(missing));
        EXPECT_THAT(testing::Fake().addedNames, ElementsAre("unknown qv_variable_iotolvane"));
        StopAdvertisement();
    }
    testing::Reset();
    WriteConfig("[SYSTEMSETTINGS]\nHost_Name =\n");
    {
        ph_fwk::ConfigManager_qvini empty(m_path);
        EXPECT_EQ(0, StartAdvertisementFrom(empty));
        EXPECT_THAT(testing::Fake().addedNames, ElementsAre("unknown qv_variable_iotolvane"));
        StopAdvertisement();
    }

    // No daemon: a mapped code, nothing announced, and a later start tries again.
    testing::Reset();
    testing::Fake().clientNewResult = AVAHI_ERR_NO_DAEMON;
    ph_fwk::ConfigManager_qvini config(m_path);
    // AVAHI_ERR_NO_DAEMON maps to kMdnsNoDaemon, -8; the failed start leaves the pointer null, so
    // the guard lets the start below try again.
    EXPECT_EQ(-8, StartAdvertisementFrom(config));
    EXPECT_EQ(nullptr, CurrentAdvertisement());
    testing::Fake().clientNewResult = 0;
    EXPECT_EQ(0, StartAdvertisementFrom(config));
    EXPECT_NE(nullptr, CurrentAdvertisement());
}

TEST(AdvertisedInstanceName, ValidUtf8AndAtMostOneDnsLabelWithTheSuffixWhole) {
    const std::string a40(40, 'a');
    struct Case {
        const char* what;
        std::string host;
        std::string expectedHost;
    };
    // The host gets 63 - 22 = 41 bytes: 41 bytes fit, 42 lose the last one, a two-byte character
    // at bytes 41 and 42 is dropped whole, 1023 bytes come down to 41, and 38 a's with two bad
    // bytes end as 38 a's and one three-byte U+FFFD.
    const Case cases[] = {
        {"Latin-1 byte",
         "Pr\xFC"
         "fstand 3",
         "Pr\xEF\xBF\xBD"
         "fstand 3"},
        {"41 bytes fit whole", a40 + "b", a40 + "b"},
        {"42 bytes lose one", a40 + "bc", a40 + "b"},
        {"not cut inside a character",
         a40 + "\xC3\xBC"
               "tail",
         a40},
        {"repaired before the cut", std::string(38, 'a') + "\xFF\xFF",
         std::string(38, 'a') + "\xEF\xBF\xBD"},
        {"far too long", std::string(1023, 'x'), std::string(41, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = AdvertisedInstanceName(c.host);
        EXPECT_EQ(c.expectedHost + " qv_variable_iotolvane", name);
        // Checks the bound directly, so a case whose expected host were itself too long would
        // still fail here.
        EXPECT_LE(name.size(), kMaxInstanceNameBytes);
    }
}

}  // namespace
}  // namespace qv::variable::remoteconfig
