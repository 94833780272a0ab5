// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ws_runtime/RequestTable.h"
#include "platform/ws_runtime/RequestVariables.h"
#include "platform/ws_runtime/WsRuntime.h"
#include "qv/zil/osdep/testing/RunThreads.h"

namespace qv::wsruntime {
namespace {

// The value the plug-in reads for `name`: the size first, then the value ("" when absent).
std::string Read(uint32_t handle, const char* name) {
    uint32_t size = 0;
    ReadRequestVariable_C_REST_QV_GXWS_(handle, name, nullptr, &size);
    std::string value(size, 'x');
    if (size != 0) {
        ReadRequestVariable_C_REST_QV_GXWS_(handle, name, &value[0], &size);
        value.pop_back();
    }
    return value;
}

// Exact names (query and form) are case-sensitive and found before any header, the first of
// a repeated name winning; headers fold case and '-'/'_'. Many names stay findable.
TEST(RequestVariablesTest, SearchOrderAndHeaderMatching) {
    RequestVariables variables;
    variables.AddHeader("X-QV-Accept", "from-header");
    variables.AddExact("form", "f");
    variables.AddExact("x_qv_accept", "exact-lower");
    variables.AddHeader("Session", "7");
    variables.AddExact("value", "first");
    for (int i = 0; i < 2000; ++i) {  // far past any growth step of the storage
        variables.AddExact("value" + std::to_string(i), std::to_string(i));
    }
    variables.AddExact("value", "second");
    variables.AddExact(std::string("a\0b", 3), "nul");  // its own name, not its prefix

    const std::pair<std::string, const char*> rows[] = {{"X_QV_ACCEPT", "from-header"},
                                                        {"x_qv_accept", "exact-lower"},
                                                        {"session", "7"},
                                                        {"Form", nullptr},
                                                        {"X_QV_ACCEPTX", nullptr},
                                                        {"value", "first"},
                                                        {"value1999", "1999"},
                                                        {"a", nullptr},
                                                        {{"a\0b", 3}, "nul"}};
    for (const auto& [name, value] : rows) {
        const std::string* found = variables.Find(name);
        EXPECT_EQ(found ? found->c_str() : "(absent)", std::string(value ? value : "(absent)"))
            << name;
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string* found = variables.Find("value" + std::to_string(i));
        ASSERT_TRUE(found && *found == std::to_string(i)) << i;
    }
    EXPECT_TRUE(RequestVariables::HeaderMatches("a-b_c", "A_B-C"));
    EXPECT_FALSE(RequestVariables::HeaderMatches("a.b", "a_b"));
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

// Requests opened, read and closed on several threads at once: each read answers from its
// own request, and a closed handle is unknown even to the thread that used it last.
TEST(RequestTableTest, ThreadsServingRequestsAtOnceEachSeeTheirOwn) {
    std::vector<int> wrong(4, 0);
    qv::testing::RunThreads(static_cast<int>(wrong.size()), [&](int t) {
        for (int i = 0; i < 500; ++i) {
            const std::string expected = std::to_string(t) + ":" + std::to_string(i);
            RequestVariables variables;
            variables.AddExact("id", expected);
            const uint32_t handle = RequestTable::Open(variables);
            const std::string value = Read(handle, "id");
            WriteOutput_C_REST_QV_GXWS_(handle, value.data(), static_cast<uint32_t>(value.size()));
            wrong[t] += value == expected && RequestTable::Close(handle).body == expected ? 0 : 1;
            uint32_t size = 7;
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
    char name[16] = "value1";
    EXPECT_EQ("one", Read(handle, name));
    name[5] = '2';
    EXPECT_EQ("second", Read(handle, name));
    name[5] = '3';
    EXPECT_EQ("", Read(handle, name)) << "absent, not the last one found";
    EXPECT_EQ("header", Read(handle, "X_QV_ACCEPT"));
    EXPECT_EQ("exact", Read(handle, "X-QV-Accept"));
    EXPECT_EQ("header", Read(handle, "x-qv-accept"));
    name[5] = '1';
    EXPECT_EQ("one", Read(handle, name));
    RequestTable::Close(handle);
}

}  // namespace
}  // namespace qv::wsruntime
