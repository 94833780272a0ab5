// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/VariableReader.h"

#include <climits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/RequestCodes.h"
#include "plugin/testing/FakeRuntime.h"

namespace qv::variable::remoteconfig {
namespace {

using ::testing::ElementsAre;
using testing::FakeRequest;
using testing::FakeRuntime;

std::vector<std::string> Strings(const ArgumentList& list) {
    std::vector<std::string> out;
    for (const zil::ByteString& value : list) {
        out.emplace_back(value.data(), value.size());
    }
    return out;
}

// A value of any length takes two calls, the first with a null buffer and size 0; an absent
// variable sets -356006 (dropping the text) and every later read does nothing, without
// calling the runtime; a null name is refused before the runtime is asked.
TEST(VariableReaderTest, TwoCallsPerValueAndNothingAfterAnAbsentOne) {
    const std::string longValue(300, 'v');
    FakeRequest& request = FakeRuntime::Open(1, {{"long", longValue}, {"empty", ""}, {"c", "3"}});
    ArgumentList list;
    StatusRecord status;
    status.text.reset(new zil::WideString(L"stale"));
    for (const char* name : {"long", "empty", "absent", "c"}) {
        ReadVariable(1, list, name, status);
    }
    ReadNumberedVariable(1, list, "c", 0, status);
    EXPECT_EQ(status.code, kVariableAbsent);
    EXPECT_EQ(status.text, nullptr);
    EXPECT_THAT(Strings(list), ElementsAre(longValue, ""));
    EXPECT_THAT(request.NamesAsked(), ElementsAre("long", "empty", "absent"));
    ASSERT_EQ(request.reads.size(), 5u);
    EXPECT_EQ(request.reads[0].sizeOnEntry, 0u);
    EXPECT_FALSE(request.reads[1].nullBuffer);

    zil::ByteString destination("kept");
    StatusRecord fresh;
    ReadVariableInto(1, destination, "absent", fresh);
    EXPECT_EQ(fresh.code, kVariableAbsent);
    EXPECT_STREQ(destination.c_str(), "kept");
    StatusRecord noName;
    ReadVariable(1, list, nullptr, noName);
    EXPECT_EQ(noName.code, kVariableWithoutName);
    ReadNumberedVariable(1, list, nullptr, 1, noName);
    EXPECT_EQ(request.reads.size(), 6u);

    // A positive code stops nothing.
    status.code = 5;
    ReadVariable(1, list, "c", status);
    EXPECT_EQ(list.size(), 3u);
}

// A value's block may hold an earlier request's bytes: a second call that does not fill
// the announced size whole (the request closed meanwhile, the value changed) never lets
// them through; the variable reads as absent.
TEST(VariableReaderTest, ASecondCallThatFailsReadsAsAbsent) {
    const std::pair<const char*, std::vector<std::string>> changes[] = {
        {"request closed between the calls", {}}, {"shorter", {"ab"}}, {"longer", {"abcdefgh"}}};
    for (const auto& [what, change] : changes) {
        ArgumentList list;
        list.push_back("secret of another client");
        list.Clear();
        FakeRuntime::Open(6, {{"v", "abcdef"}}).changeAfterSizing["v"] = change;
        StatusRecord status;
        ReadVariable(6, list, "v", status);
        EXPECT_EQ(status.code, kVariableAbsent) << what;
        EXPECT_TRUE(list.empty()) << what;

        FakeRuntime::Open(6, {{"v", "abcdef"}}).changeAfterSizing["v"] = change;
        zil::ByteString destination("kept");
        StatusRecord intoStatus;
        ReadVariableInto(6, destination, "v", intoStatus);
        EXPECT_EQ(intoStatus.code, kVariableAbsent) << what;
        EXPECT_STREQ(destination.c_str(), "kept") << what;
    }
}

// Names as "%s%ld" writes them: negative indices keep their sign, and a base name too long
// for the 36-byte buffer is formatted whole, never cut.
TEST(VariableReaderTest, NumberedNamesAndCounts) {
    const std::string longBase(40, 'n');
    FakeRequest& request = FakeRuntime::Open(3, {{"child7", "x"},
                                                 {"parent0", "p"},
                                                 {"value12", "t"},
                                                 {"callingConvention2147483647", "c"},
                                                 {"value-5", "m"},
                                                 {"id-2147483648", "i"},
                                                 {longBase + "12", "l"}});
    ArgumentList list;
    StatusRecord status;
    ReadNumberedVariable(3, list, "child", 7, status);
    ReadNumberedVariable(3, list, "parent", 0, status);
    ReadNumberedVariable(3, list, "value", 12, status);
    ReadNumberedVariable(3, list, "callingConvention", INT32_MAX, status);
    ReadNumberedVariable(3, list, "value", -5, status);
    ReadNumberedVariable(3, list, "id", INT32_MIN, status);
    ReadNumberedVariable(3, list, longBase.c_str(), 12, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_THAT(Strings(list), ElementsAre("x", "p", "t", "c", "m", "i", "l"));
    EXPECT_EQ(request.NamesAsked().back(), longBase + "12");

    // Counts as strtol reads them, clamped as on the 32-bit target.
    for (const auto& [text, count] : {std::pair<const char*, uint32_t>{" 3abc", 3u},
                                      {"abc", 0u},
                                      {"-1", 4294967295u},
                                      {"+2", 2u},
                                      {"99999999999", 2147483647u},
                                      {"-99999999999", 2147483648u}}) {
        EXPECT_EQ(CountOfLast(ArgumentList{text}), count) << text;
    }
    EXPECT_EQ(CountOfLast(ArgumentList{}), 0u);
    EXPECT_EQ(CountOfLast(ArgumentList{"9", "4"}), 4u);  // the last value counts
}

}  // namespace
}  // namespace qv::variable::remoteconfig
