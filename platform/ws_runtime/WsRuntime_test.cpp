// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ws_runtime/RequestTable.h"
#include "platform/ws_runtime/RequestVariables.h"
#include "platform/ws_runtime/WsRuntime.h"
#include "qv/zil/osdep/testing/RunThreads.h"

namespace qv {
namespace wsruntime {
namespace {

TEST(RequestVariablesTest, SearchOrderAndHeaderMatching) {
    RequestVariables variables;
    variables.AddHeader("X-QV-Accept", "from-header");
    variables.AddExact("form", "f");
    variables.AddExact("x_qv_accept", "exact-lower");
    variables.AddHeader("Session", "7");

    // Exact names are case-sensitive; headers fold case and '-'/'_'.
    EXPECT_EQ(*variables.Find("X_QV_ACCEPT"), "from-header");
    EXPECT_EQ(*variables.Find("x_qv_accept"), "exact-lower");  // exact beats header
    EXPECT_EQ(*variables.Find("session"), "7");
    EXPECT_EQ(variables.Find("Form"), nullptr);
    EXPECT_EQ(variables.Find("X_QV_ACCEPTX"), nullptr);
    EXPECT_TRUE(RequestVariables::HeaderMatches("a-b_c", "A_B-C"));
    EXPECT_FALSE(RequestVariables::HeaderMatches("a.b", "a_b"));
}

TEST(RequestVariablesTest, RepeatedNamesKeepTheFirstAndManyStayFindable) {
    RequestVariables variables;
    variables.AddExact("value", "first");
    for (int i = 0; i < 2000; ++i) {  // far past any growth step of the storage
        variables.AddExact("value" + std::to_string(i), std::to_string(i));
    }
    variables.AddExact("value", "second");
    EXPECT_EQ(*variables.Find("value"), "first");
    for (int i = 0; i < 2000; ++i) {
        const std::string* found = variables.Find("value" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, std::to_string(i));
    }
    // A name with a NUL inside is its own name, not its prefix.
    variables.AddExact(std::string("a\0b", 3), "nul");
    EXPECT_EQ(variables.Find("a"), nullptr);
    EXPECT_EQ(*variables.Find(std::string("a\0b", 3)), "nul");
}

TEST(RequestTableTest, RuntimeFunctionsFillTheRequestsOwnResponse) {
    RequestVariables variables;
    variables.AddExact("name", "hello");
    variables.AddExact("empty", "");
    const uint32_t handle = RequestTable::Open(variables);
    const uint32_t other = RequestTable::Open(variables);
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle, other);

    // A short buffer gets what fits and a NUL; the size says what is needed.
    const struct {
        const char* name;
        uint32_t room;  // 0: no buffer, asking for the size
        int32_t result;
        uint32_t size;
        const char* read;
    } reads[] = {{"name", 0, 0, 6, ""},   {"name", 6, 0, 6, "hello"}, {"name", 3, 0, 6, "he"},
                 {"empty", 0, 0, 1, ""},  {"empty", 1, 0, 1, ""},     {"absent", 0, -1, 0, ""},
                 {"absent", 9, -1, 0, ""}};
    for (const auto& row : reads) {
        SCOPED_TRACE(std::string(row.name) + "/" + std::to_string(row.room));
        char buffer[9] = "########";
        uint32_t size = row.room;
        EXPECT_EQ(row.result, ReadRequestVariable_C_REST_QV_GXWS_(
                                  handle, row.name, row.room == 0 ? nullptr : buffer, &size));
        EXPECT_EQ(row.size, size);
        EXPECT_STREQ(row.room == 0 || row.result != 0 ? "########" : row.read, buffer);
    }

    EXPECT_EQ(SetHTTPResponseCode_QV_GXWS_(handle, 406), 0);
    EXPECT_EQ(SetHTTPResponseCode_QV_GXWS_(handle, 99), -1);
    EXPECT_EQ(WriteOutput_C_REST_QV_GXWS_(handle, "ab\0c", 4), 0);
    EXPECT_EQ(WriteOutput_C_REST_QV_GXWS_(other, "z", 1), 0);
    RequestTable::Response response = RequestTable::Close(handle);
    EXPECT_EQ(response.status, 406);
    EXPECT_EQ(response.body, std::string("ab\0c", 4));
    RequestTable::Response second = RequestTable::Close(other);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.body, "z");

    // Closed handles are unknown to every function.
    uint32_t size = 5;
    EXPECT_EQ(ReadRequestVariable_C_REST_QV_GXWS_(handle, "name", nullptr, &size), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(WriteOutput_C_REST_QV_GXWS_(handle, "a", 1), -1);
    EXPECT_EQ(SetHTTPResponseCode_QV_GXWS_(handle, 500), -1);
    EXPECT_EQ(RequestTable::Close(handle).body, "");
    EXPECT_EQ(qv::wsruntime::internal::OpenRequestCount(), 0u);
}

// Requests opened, read and closed on several threads at once: each read answers from
// its own request, and a closed handle is unknown even to the thread that used it last.
TEST(RequestTableTest, ThreadsServingRequestsAtOnceEachSeeTheirOwn) {
    std::vector<int> wrong(4, 0);
    qv::testing::RunThreads(static_cast<int>(wrong.size()), [&](int t) {
        for (int i = 0; i < 500; ++i) {
            const std::string expected = std::to_string(t) + ":" + std::to_string(i);
            RequestVariables variables;
            variables.AddExact("id", expected);
            const uint32_t handle = RequestTable::Open(variables);
            uint32_t size = 0;
            ReadRequestVariable_C_REST_QV_GXWS_(handle, "id", nullptr, &size);
            std::string value(size, '\0');
            ReadRequestVariable_C_REST_QV_GXWS_(handle, "id", &value[0], &size);
            value.pop_back();
            WriteOutput_C_REST_QV_GXWS_(handle, value.data(), static_cast<uint32_t>(value.size()));
            wrong[t] += value == expected && RequestTable::Close(handle).body == expected ? 0 : 1;
            size = 7;
            ReadRequestVariable_C_REST_QV_GXWS_(handle, "id", nullptr, &size);
            wrong[t] += size == 0 ? 0 : 1;
        }
    });
    EXPECT_EQ(std::vector<int>(wrong.size(), 0), wrong);
}

// The runtime remembers the last variable a request found; a plug-in that reuses one name
// buffer for the next name must still get that name's value.
TEST(RequestTableTest, EachReadAnswersTheNameAskedForEvenInAReusedBuffer) {
    RequestVariables variables;
    variables.AddExact("value1", "one");
    variables.AddExact("value2", "second");
    variables.AddExact("X-QV-Accept", "exact");
    variables.AddHeader("X-QV-Accept", "header");
    const uint32_t handle = RequestTable::Open(variables);
    const auto read = [handle](const char* asked) {
        uint32_t size = 0;
        ReadRequestVariable_C_REST_QV_GXWS_(handle, asked, nullptr, &size);
        std::string value(size, 'x');
        if (size != 0) {
            ReadRequestVariable_C_REST_QV_GXWS_(handle, asked, &value[0], &size);
            value.pop_back();
        }
        return value;
    };
    char name[16] = "value1";
    EXPECT_EQ("one", read(name));
    name[5] = '2';
    EXPECT_EQ("second", read(name));
    name[5] = '3';
    EXPECT_EQ("", read(name)) << "absent, not the last one found";
    EXPECT_EQ("header", read("X_QV_ACCEPT"));
    EXPECT_EQ("exact", read("X-QV-Accept"));
    EXPECT_EQ("header", read("x-qv-accept"));
    name[5] = '1';
    EXPECT_EQ("one", read(name));
    RequestTable::Close(handle);
}

}  // namespace
}  // namespace wsruntime
}  // namespace qv
