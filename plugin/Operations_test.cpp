// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The argument list of every operation, in order, and where each stops.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/CatalogueOperations.h"
#include "plugin/RequestCodes.h"
#include "plugin/SessionOperations.h"
#include "plugin/testing/FakeContext.h"
#include "plugin/testing/FakeRuntime.h"

namespace qv::variable::remoteconfig {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeContext;
using Names = std::vector<std::string>;
using Vars = std::map<std::string, std::string>;

struct Collected {
    Names values;
    int32_t code;
    Names asked;
};

// Runs one handler against a fresh fake request (and a context with session 42).
Collected RunHandler(OperationHandler handler, Vars vars, FakeContext* context = nullptr,
                     int32_t initialCode = 0) {
    static uint32_t nextHandle = 1000;
    testing::FakeRequest& request = testing::FakeRuntime::Open(++nextHandle, std::move(vars));
    FakeContext defaultContext("", 42);
    ArgumentList arguments;
    StatusRecord status;
    status.code = initialCode;
    handler(context ? context : &defaultContext, nextHandle, arguments, status);
    Collected collected{{}, status.code, request.NamesAsked()};
    for (const zil::ByteString& value : arguments) {
        collected.values.emplace_back(value.data(), value.size());
    }
    return collected;
}

// Each name maps to a value that tells the names apart: "v:<name>" (as a count: 0).
Vars Named(const Names& names) {
    Vars vars;
    for (const std::string& name : names) {
        vars[name] = "v:" + name;
    }
    return vars;
}

const Names kMethod = {"X_QV_LIBRARY_PATH_NAME", "X_QV_FUNC_NAME", "X_QV_CLASS_NAME",
                       "X_QV_CALLING_CONVENTION"};

Names Plus(Names names, const Names& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// Every operation with all its plain variables present (counts that are no number count 0)
// sends them all in order, after the session value for the session operations. Leaving out
// each one in turn gives the values before it and -356006. A negative code on entry reads
// nothing; a session value that cannot be had gives -356020 and reads nothing, and any other
// exception of the context passes on.
TEST(OperationsTest, EveryOperationReadsItsVariablesInOrder) {
    const struct {
        const char* operation;
        OperationHandler handler;
        bool session;
        Names names;
    } operations[] = {
        {"check_version_compatibility",
         CheckVersionCompatibility,
         false,
         {"X_QV_CLIENT_SIDE_VERSION", "X_QV_OLDEST_COMPATIBLE_VERSION"}},
        {"resolve_class_and_url", ResolveClassAndUrl, false, {"X_QV_TAG", "X_QV_CONFIGURED_CLASS"}},
        {"io_object_proxied", IoObjectProxied, false,
         Plus(kMethod, {"name", "leafClassName", "resolvedTag", "remoteSession"})},
        {"register_class_and_url",
         RegisterClassAndUrl,
         false,
         {"X_QV_TAG", "X_QV_CONFIGURED_CLASS", "X_QV_CLASS_HIERARCHY_CRC", "parentCount",
          "childCount"}},
        {"close_session", CloseSession, true, kMethod},
        {"invoke_method", InvokeMethod, true,
         Plus(kMethod, {"code", "returnErrClustCode", "tdr", "struct", "numberOfPointers"})},
        {"access_property", AccessProperty, true, {"ignoreErrors", "argc", "numberOfBatches"}},
    };
    for (const auto& op : operations) {
        SCOPED_TRACE(op.operation);
        Names values = op.session ? Names{"42"} : Names{};
        for (const std::string& name : op.names) {
            values.push_back("v:" + name);
        }
        Collected all = RunHandler(op.handler, Named(op.names));
        EXPECT_EQ(all.code, 0);
        EXPECT_THAT(all.values, ElementsAreArray(values));
        for (size_t absent = 0; absent < op.names.size(); ++absent) {
            Vars vars = Named(op.names);
            vars.erase(op.names[absent]);
            Collected cut = RunHandler(op.handler, vars);
            EXPECT_EQ(cut.code, kVariableAbsent) << op.names[absent];
            EXPECT_THAT(cut.values,
                        ElementsAreArray(values.begin(), values.end() - (op.names.size() - absent)))
                << op.names[absent];
        }
        FakeContext context("", 42);
        Collected stopped = RunHandler(op.handler, Named(op.names), &context, -5);
        EXPECT_TRUE(stopped.code == -5 && stopped.values.empty() && stopped.asked.empty());
        EXPECT_EQ(context.sessionCalls, 0);
        if (op.session) {
            context.toThrow = FakeContext::Throw::kUnableToConvert;
            Collected refused = RunHandler(op.handler, Named(op.names), &context);
            EXPECT_TRUE(refused.code == kSessionUnobtainable && refused.values.empty() &&
                        refused.asked.empty());
            context.toThrow = FakeContext::Throw::kBadAlloc;
            EXPECT_THROW(RunHandler(op.handler, Named(op.names), &context), std::bad_alloc);
        }
    }
}

// The session value is asked for by the name "session" and sent as signed decimal.
TEST(OperationsTest, SessionValueHeadsTheListAsSignedDecimal) {
    for (int64_t session : {int64_t{-5}, int64_t{0}, INT64_MIN, INT64_MAX}) {
        FakeContext context("", session);
        Collected closed = RunHandler(CloseSession, Named(kMethod), &context);
        ASSERT_EQ(closed.values.size(), 5u);
        EXPECT_EQ(closed.values[0], std::to_string(session));
        EXPECT_EQ(context.sessionCalls, 1);
        EXPECT_STREQ(context.lastName.c_str(), "session");
    }
}

TEST(OperationsTest, RegisterClassAndUrlReadsParentsThenChildren) {
    Vars vars = Named({"X_QV_TAG", "X_QV_CONFIGURED_CLASS", "X_QV_CLASS_HIERARCHY_CRC"});
    vars.insert({{"parent0", "P0"}, {"parent1", "P1"}, {"parent2", "P2"}, {"child0", "C0"}});
    const struct {
        const char* parents;
        const char* children;
        int32_t code;
        Names tail;  // the values after the hierarchy CRC
    } rows[] = {
        {"2", "0", 0, {"2", "0", "P0", "P1"}},
        {"0", "1", 0, {"0", "1", "C0"}},
        {"4", "1", kVariableAbsent, {"4", "1", "P0", "P1", "P2"}},    // no child is read
        {" 1x", "abc", 0, {" 1x", "abc", "P0"}},                      // no number: 0
        {"-1", "1", kVariableAbsent, {"-1", "1", "P0", "P1", "P2"}},  // a huge count
    };
    for (const auto& row : rows) {
        vars["parentCount"] = row.parents;
        vars["childCount"] = row.children;
        Collected collected = RunHandler(RegisterClassAndUrl, vars);
        EXPECT_EQ(collected.code, row.code) << row.parents;
        EXPECT_THAT(Names(collected.values.begin() + 3, collected.values.end()),
                    ElementsAreArray(row.tail))
            << row.parents;
    }
}

TEST(OperationsTest, InvokeMethodReadsNumberedValues) {
    Vars vars = Named(Plus(kMethod, {"code", "returnErrClustCode", "tdr", "struct"}));
    vars.insert({{"value0", "a"}, {"value1", "b"}});
    for (const auto& [count, code, tail] :
         {std::make_tuple("2", 0, Names{"2", "a", "b"}),
          std::make_tuple("3", kVariableAbsent, Names{"3", "a", "b"})}) {
        vars["numberOfPointers"] = count;
        Collected collected = RunHandler(InvokeMethod, vars);
        EXPECT_EQ(collected.code, code) << count;
        EXPECT_THAT(Names(collected.values.begin() + 9, collected.values.end()),
                    ElementsAreArray(tail));
    }
}

// access_property's variables for arguments with these paths and actions: values that tell
// them apart (fn0, id1, val2...), and the batch variables of four batches.
Vars Property(const Names& paths, const Names& actions) {
    Vars vars = {
        {"ignoreErrors", "0"}, {"argc", std::to_string(paths.size())}, {"numberOfBatches", "nb"}};
    for (size_t i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        vars.insert({{"funcName" + n, "fn" + n},
                     {"className" + n, "cn" + n},
                     {"callingConvention" + n, "cc" + n}});
        if (i < paths.size()) {
            vars.insert({{"libraryPathName" + n, paths[i]},
                         {"action" + n, actions[i]},
                         {"id" + n, "id" + n},
                         {"flags" + n, "fl" + n},
                         {"tdr" + n, "tdr" + n},
                         {"value" + n, "val" + n}});
        }
    }
    return vars;
}

// A batch is a run of arguments whose paths are equal ignoring case (P, p, Q: two; A, B, A:
// three); only an action that reads as 1 brings its value, which is not even asked for
// otherwise.
TEST(OperationsTest, AccessPropertyBatchesByCaseInsensitivePathRuns) {
    Collected ppq = RunHandler(AccessProperty, Property({"P", "p", "Q"}, {"1", "2", "1"}));
    EXPECT_EQ(ppq.code, 0);
    EXPECT_THAT(ppq.values, ElementsAre("42", "0", "3", "nb", "P", "fn0", "cn0", "cc0", "p", "Q",
                                        "fn1", "cn1", "cc1", "1", "id0", "fl0", "tdr0", "val0", "2",
                                        "id1", "fl1", "tdr1", "1", "id2", "fl2", "tdr2", "val2"));

    Collected aba = RunHandler(AccessProperty, Property({"A", "B", "A"}, {"+1", "01", "1x"}));
    EXPECT_EQ(aba.code, 0);
    EXPECT_THAT(aba.values, ElementsAre("42", "0", "3", "nb", "A", "fn0", "cn0", "cc0", "B", "fn1",
                                        "cn1", "cc1", "A", "fn2", "cn2", "cc2", "+1", "id0", "fl0",
                                        "tdr0", "val0", "01", "id1", "fl1", "tdr1", "val1", "1x",
                                        "id2", "fl2", "tdr2", "val2"));
}

// Each row: the second argument's path and action, one variable left out, and the last
// value read and the last name asked for.
TEST(OperationsTest, AccessPropertyStopsAtTheFirstAbsentVariable) {
    const struct {
        const char* absent;
        const char* path1;
        const char* action1;
        const char* lastValue;
        const char* lastAsked;
    } rows[] = {
        {"className1", "Q", "1", "fn1", "className1"},  // the action pass never starts
        {"value1", "P", "1", "tdr1", "value1"},         // action 1 without its value
        {"action1", "P", "0", "val0", "action1"},       // id1 and later are not asked for
    };
    for (const auto& row : rows) {
        Vars vars = Property({"P", row.path1}, {"1", row.action1});
        vars.erase(row.absent);
        Collected cut = RunHandler(AccessProperty, vars);
        EXPECT_EQ(cut.code, kVariableAbsent) << row.absent;
        EXPECT_EQ(cut.values.back(), row.lastValue) << row.absent;
        EXPECT_EQ(cut.asked.back(), row.lastAsked) << row.absent;
    }
}

}  // namespace
}  // namespace qv::variable::remoteconfig
