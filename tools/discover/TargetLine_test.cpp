// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/discover/TargetLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qv::tools::discover {
namespace {

TEST(TargetLine, TxtValuesAndTheLine) {
    // The list ends with a null pointer because the Avahi constructor takes a variable number of
    // strings. "flag" has no '=' and must read as an empty value, unlike the absent key, which
    // reads as "-".
    AvahiStringList* txt =
        avahi_string_list_new("supportTolvane=yes", "MAC=02:1A:2B:3C:4D:5E", "flag",
                              "empty=", "spaced=a b", static_cast<const char*>(nullptr));
    const std::pair<const char*, const char*> values[] = {{"supportTolvane", "yes"},
                                                          {"MAC", "02:1A:2B:3C:4D:5E"},
                                                          {"flag", ""},
                                                          {"empty", ""},
                                                          {"spaced", "a b"},
                                                          {"absent", "-"}};
    for (const auto& row : values) {
        EXPECT_EQ(row.second, TxtValue(txt, row.first)) << row.first;
    }
    // A null list gives "-" just like an absent key.
    EXPECT_EQ("-", TxtValue(nullptr, "MAC"));
    avahi_string_list_free(txt);

    Target target;
    target.name = "lab rig 2 qv_variable_iotolvane";
    target.host = "qvtarget.local";
    target.address = "169.254.7.1";
    target.port = 80;
    target.mac = "02:1A:2B:3C:4D:5E";
    target.supportTolvane = "yes";
    EXPECT_EQ(
        "lab rig 2 qv_variable_iotolvane\tqvtarget.local\t169.254.7.1\t80\t"
        "MAC=02:1A:2B:3C:4D:5E\tsupportTolvane=yes",
        FormatTarget(target));
    // 65535 is the largest port; it checks that the uint16_t is printed as an unsigned number and
    // not as -1.
    target.port = 65535;
    target.mac = "-";
    EXPECT_NE(std::string::npos, FormatTarget(target).find("\t65535\tMAC=-\t"));

    // A peer's name or value never makes a second line or another column.
    target.name = "evil\nfake\tline";
    target.supportTolvane = "yes\r\n";
    // The first 20 characters are the whole escaped name: four letters, "\010", four letters,
    // "\009" and four letters.
    EXPECT_EQ("evil\\010fake\\009line", FormatTarget(target).substr(0, 20));
    // CR is 13 and LF is 10, so the line end at the end of a value becomes eight visible
    // characters.
    EXPECT_NE(std::string::npos, FormatTarget(target).find("supportTolvane=yes\\013\\010"));
}

TEST(TargetLine, EscapesControlsBackslashesAndBytesThatAreNotUtf8) {
    // The UTF-8 literal is split after "\xbc" because the following 'f' would otherwise be read
    // into that hex escape. The NUL row gives its length explicitly, since a plain literal would
    // stop at the NUL. Every invalid byte is expected as its decimal value, e.g. 0xFC as \252.
    const std::pair<std::string, std::string> rows[] = {
        {"plain name", "plain name"},
        {"Pr\xc3\xbc"
         "fstand \xe6\xb8\xac",
         "Pr\xc3\xbc"
         "fstand \xe6\xb8\xac"},  // UTF-8 stays
        {"a\\b", "a\\092b"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"del\x7f", "del\\127"},
        {"Pr\xfc", "Pr\\252"},                         // Latin-1
        {"\xc0\xaf", "\\192\\175"},                    // overlong
        {"\xed\xa0\x80", "\\237\\160\\128"},           // surrogate
        {"cut \xe2\x82", "cut \\226\\130"},            // sequence cut short
        {"\xf4\x90\x80\x80", "\\244\\144\\128\\128"},  // above U+10FFFF
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.second, Escaped(row.first)) << row.first;
    }
}

}  // namespace
}  // namespace qv::tools::discover
