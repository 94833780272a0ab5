// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ws_runtime/RequestVariables.h"
#include "platform/ws_runtime/WsRuntime.h"
#include "qv/zil/Exceptions.h"
#include "tools/webhost/FormDecoding.h"
#include "tools/webhost/HostRequestContext.h"
#include "tools/webhost/RequestDispatcher.h"
#include "tools/webhost/WebHostOptions.h"

namespace qv {
namespace devtools {
namespace {

namespace http = boost::beast::http;

TEST(FormDecodingTest, TargetsQueriesAndMalformedEscapes) {
    // The operation is the last path segment; "!" marks a refused target.
    const std::pair<const char*, const char*> targets[] = {
        {"/qv_variable_iotolvane/check%5Fversion?a=1&b", "check_version|a=1&b"},
        {"/close_session", "close_session|"},
        {"/x/", "|"},
        {"http://host/x", "!"},
        {"/x/%zz", "!"}};
    // Each row is a target and the expected "operation|query": "%5F" decodes to '_', "/x/" has an
    // empty operation, and an absolute URL or a bad escape like "%zz" is refused.
    for (const auto& row : targets) {
        std::string operation;
        std::string query;
        EXPECT_EQ(row.second, SplitTarget(row.first, operation, query) ? operation + "|" + query
                                                                       : std::string("!"))
            << row.first;
    }

    wsruntime::RequestVariables variables;
    // Form rules in one string: '+' becomes a space and "%2B" a plus, "&&" is accepted, "flag"
    // without '=' gets an empty value, and names are decoded after splitting, so "x%3Dy" is "x=y".
    ASSERT_TRUE(AddFormPairs("a=1+2%2B3&&empty=&flag&a=second&x%3Dy=%26", variables));
    EXPECT_EQ(*variables.Find("a"), "1 2+3");  // first match wins
    EXPECT_EQ(*variables.Find("empty"), "");
    EXPECT_EQ(*variables.Find("flag"), "");
    EXPECT_EQ(*variables.Find("x=y"), "&");
    std::string decoded;
    // With false as the second argument '+' stays a '+', and a '%' without two following
    // characters fails.
    EXPECT_FALSE(PercentDecode("abc%4", false, decoded));
    EXPECT_FALSE(PercentDecode("%", false, decoded));
    EXPECT_TRUE(PercentDecode("a+b", false, decoded));
    EXPECT_EQ(decoded, "a+b");
    // One bad escape such as "%G0" fails the whole string, even after a good pair.
    EXPECT_FALSE(AddFormPairs("ok=1&bad=%G0", variables));
}

TEST(HostRequestContextTest, SessionIsAWholeSigned64BitDecimal) {
    int64_t value = 0;
    // Both ends of the int64 range and an explicit '+' sign are accepted.
    const std::pair<const char*, int64_t> good[] = {{"-5", -5},
                                                    {"9223372036854775807", INT64_MAX},
                                                    {"-9223372036854775808", INT64_MIN},
                                                    {"+0", 0}};
    for (const auto& row : good) {
        EXPECT_TRUE(HostRequestContext::ParseInt64(row.first, value)) << row.first;
        EXPECT_EQ(row.second, value);
    }
    // Refused: empty text, a lone sign, one past either end of the range, surrounding junk, hex
    // and a number too long for 64 bits.
    for (const char* bad : {"", "-", "9223372036854775808", "-9223372036854775809", " 1", "1x",
                            "0x10", "99999999999999999999"}) {
        EXPECT_FALSE(HostRequestContext::ParseInt64(bad, value)) << bad;
    }

    wsruntime::RequestVariables variables;
    // The header is added as "Session" but found below by the name "session".
    variables.AddHeader("Session", "12");
    HostRequestContext context("close_session", variables);
    EXPECT_EQ(zil::ByteString(*context.GetOperationName()), zil::ByteString("close_session"));
    value = 0;
    context.GetInt64Value(zil::WideString(L"session"), value);
    EXPECT_EQ(value, 12);
    // An absent variable throws UnableToConvert instead of leaving value as it was.
    EXPECT_THROW(context.GetInt64Value(zil::WideString(L"other"), value),
                 zil::exception::UnableToConvert);
}

// Every field of parsed options in one line, for comparing whole results.
std::string Describe(const WebHostOptions& o) {
    // The plug-in path stands between the registry mode and "c", so an empty path shows as two
    // spaces in the expected strings; help is left out.
    return o.address + " " + std::to_string(o.port) + " t" + std::to_string(o.threads) +
           (o.embeddedRegistry ? " embedded " : " external ") + o.plugin + " c" +
           std::to_string(o.maxConnections) + " i" + std::to_string(o.idleTimeoutSeconds) + " r" +
           std::to_string(o.readTimeoutSeconds) + (o.version ? " version" : "");
}

TEST(WebHostOptionsTest, DefaultsValuesAndRefusals) {
    // Rows mix both value forms, "--x v" and "--x=v", and cover port 0, a host name and a
    // bracketed IPv6 address whose brackets are dropped.
    const std::pair<std::vector<const char*>, const char*> accepted[] = {
        {{}, "127.0.0.1 8080 t4 embedded  c256 i15 r30"},
        {{"--listen", "0.0.0.0:0", "--threads=16", "--registry", "external", "--plugin", "/p.so"},
         "0.0.0.0 0 t16 external /p.so c256 i15 r30"},
        {{"--listen", "localhost:0", "--max-connections=2", "--idle-timeout", "1",
          "--read-timeout=3600", "--version"},
         "localhost 0 t4 embedded  c2 i1 r3600 version"},
        {{"--listen=[::1]:8081"}, "::1 8081 t4 embedded  c256 i15 r30"}};
    std::string error;
    for (const auto& row : accepted) {
        std::vector<const char*> argv = {"qv-webhost"};
        argv.insert(argv.end(), row.first.begin(), row.first.end());
        WebHostOptions options;
        ASSERT_TRUE(options.Parse(static_cast<int>(argv.size()), argv.data(), error)) << error;
        EXPECT_EQ(row.second, Describe(options));
    }

    // Each refusal names what it refuses.
    const std::pair<const char*, const char*> refused[] = {
        {"--listen=8080", "--listen needs HOST:PORT or [IPV6]:PORT, got '8080'"},
        {"--listen=a:65536", "got 'a:65536'"},
        {"--listen=::1:80", "got '::1:80'"},
        {"--listen=[]:80", "got '[]:80'"},
        {"--threads=0", "--threads needs a number from 1 to 256, got '0'"},
        {"--idle-timeout=3601", "--idle-timeout needs a number from 1 to 3600"},
        {"--registry=both", "got 'both'"},
        {"--bogus=1", "unknown option '--bogus'"},
        {"-x", "unknown option '-x'"},
        {"stray", "unexpected argument 'stray'"},
        {"--threads", "--threads needs a value"},
    };
    // Each argument is parsed alone in a fresh options object, and the check is a substring of the
    // message, so rows can quote just its distinctive part.
    for (const auto& bad : refused) {
        WebHostOptions options;
        const char* argv[] = {"qv-webhost", bad.first};
        error.clear();
        EXPECT_FALSE(options.Parse(2, argv, error)) << bad.first;
        EXPECT_NE(error.find(bad.second), std::string::npos) << bad.first << ": " << error;
    }
}

// A run entry that echoes X_QV_TAG and the operation name, and sets 406 when asked to.
void EchoRun(wsruntime::IRequestContext* context, uint32_t handle) {
    // The first call has no buffer and only learns the size, which includes one byte for a
    // terminator, hence size - 1 characters; the second call fills them.
    uint32_t size = 0;
    ReadRequestVariable_C_REST_QV_GXWS_(handle, "X_QV_TAG", nullptr, &size);
    std::string tag(size == 0 ? 0 : size - 1, '\0');
    if (size != 0) {
        ReadRequestVariable_C_REST_QV_GXWS_(handle, "X_QV_TAG", &tag[0], &size);
    }
    const zil::ByteString name(*context->GetOperationName());
    const std::string body = std::string(name.c_str()) + "|" + tag;
    // The tag "refuse" makes the plug-in set 406, which Dispatch then returns instead of 200.
    if (tag == "refuse") {
        SetHTTPResponseCode_QV_GXWS_(handle, 406);
    }
    WriteOutput_C_REST_QV_GXWS_(handle, body.data(), static_cast<uint32_t>(body.size()));
}

TEST(RequestDispatcherTest, VariablesFromQueryFormAndHeadersInThatOrder) {
    RequestDispatcher dispatcher(EchoRun);
    // One request holds the tag in the query, the form body and a header, with a mixed-case form
    // type and a charset parameter.
    HttpRequest request(http::verb::post, "/qv/resolve_class_and_url?X_QV_TAG=q", 11);
    request.set(http::field::content_type, "Application/X-WWW-Form-Urlencoded; charset=utf-8");
    request.set("X-QV-Tag", "header");
    request.body() = "X_QV_TAG=form";
    HttpResponse fromQuery = dispatcher.Dispatch(request);
    EXPECT_EQ(fromQuery.result_int(), 200u);
    EXPECT_EQ(fromQuery.body(), "resolve_class_and_url|q");
    EXPECT_EQ(fromQuery[http::field::content_type], "text/plain; charset=utf-8");

    // Removing the query, then the form body, then the form content type shows each later source
    // used only when earlier ones lack the name.
    request.target("/a/b/op");
    EXPECT_EQ(dispatcher.Dispatch(request).body(), "op|form");
    request.body() = "";
    EXPECT_EQ(dispatcher.Dispatch(request).body(), "op|header");
    request.set(http::field::content_type, "text/plain");
    request.body() = "X_QV_TAG=ignored";
    EXPECT_EQ(dispatcher.Dispatch(request).body(), "op|header");

    request.target("/op?X_QV_TAG=refuse");
    EXPECT_EQ(dispatcher.Dispatch(request).result_int(), 406u);
    // A bad escape is refused before Run; "%FF" decodes but is refused through the exception path.
    request.target("/op?X_QV_TAG=%zz");
    EXPECT_EQ(dispatcher.Dispatch(request).result_int(), 400u);
    request.target("/op%FF");  // not UTF-8
    EXPECT_EQ(dispatcher.Dispatch(request).result_int(), 400u);
}

}  // namespace
}  // namespace devtools
}  // namespace qv
