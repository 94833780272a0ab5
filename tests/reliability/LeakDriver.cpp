// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// A host of its own for the leak check: loads the shipped plug-in with dlopen, runs an
// in-process development registry on the plug-in's socket path and, through several
// Init/Finalize cycles, sends every operation and every error path through the plug-in's
// run entry: missing variables, text/html, unknown operation, bad session, every scripted
// registry fault (garbage, wrong frame length, kind, version and parameter count, a closed
// connection, an error status, a delay), the registry stopped and started again, and
// requests before Init and after Finalize. Meant to run under valgrind memcheck inside
// private namespaces (the socket path is the real one). Prints PASS/FAIL per check.
//
// Usage: leak_driver PLUGIN [CYCLES]   (default 3 cycles)
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ws_runtime/RequestTable.h"
#include "plugin/EntryPoints.h"
#include "rpc/IPCClient.h"
#include "tools/registry/RegistryServer.h"
#include "tools/webhost/HostRequestContext.h"

namespace {

using qv::devtools::RegistryServer;
using qv::wsruntime::RequestTable;
using qv::wsruntime::RequestVariables;
using Kind = RegistryServer::FaultKind;

int g_failures = 0;
QvPluginVoidEntry g_init, g_pause, g_resume, g_finalize;
QvPluginRunEntry g_run;

// One request: the operation, its query variables and its headers, both as name=value&...
struct Request {
    std::string operation, query, headers;
};

void AddPairs(const std::string& text, bool headers, RequestVariables& variables) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('&', start), text.size());
        const std::size_t equals = text.find('=', start);
        std::string name = text.substr(start, equals - start);
        std::string value = text.substr(equals + 1, end - equals - 1);
        if (headers) {
            variables.AddHeader(std::move(name), std::move(value));
        } else {
            variables.AddExact(std::move(name), std::move(value));
        }
        start = end + 1;
    }
}

// Any code of a failed transport: -314899 to -314700, or -356060 (broken pipe).
const char kTransport[] = "transport";

// Sends the request through the run entry; passes when the HTTP status (0: none set) is
// `status` and the body starts with `body` (or is a transport failure's).
void Expect(const std::string& what, const Request& request, int status, const char* body) {
    RequestVariables variables;
    AddPairs(request.query, false, variables);
    AddPairs(request.headers, true, variables);
    qv::devtools::HostRequestContext context(request.operation, variables);
    const uint32_t handle = RequestTable::Open(variables);
    g_run(&context, handle);
    const RequestTable::Response r = RequestTable::Close(handle);
    const long code = std::strtol(r.body.c_str(), nullptr, 10);
    const bool ok =
        r.status == status &&
        (body == kTransport ? r.body.find('\t') != std::string::npos &&
                                  ((code >= -314899 && code <= -314700) || code == -356060)
                            : r.body.compare(0, std::strlen(body), body) == 0);
    std::string shown = r.body;
    for (char& c : shown) {
        c = (c == '\t' || c == '\n') ? '|' : c;
    }
    if (ok) {
        std::printf("PASS: %s\n", what.c_str());
    } else {
        std::printf("FAIL: %s: %d '%s'\n", what.c_str(), r.status, shown.c_str());
        ++g_failures;
    }
}

const std::string kCall =
    "X_QV_LIBRARY_PATH_NAME=lib.so&X_QV_FUNC_NAME=f&X_QV_CLASS_NAME=Pump&X_QV_CALLING_CONVENTION=C";
const Request kVersion = {"check_version_compatibility",
                          "X_QV_CLIENT_SIDE_VERSION=1&X_QV_OLDEST_COMPATIBLE_VERSION=1", ""};
const Request kResolve = {"resolve_class_and_url", "X_QV_TAG=t", "X-Qv-Configured-Class=C"};

void EveryOperationServed() {
    const Request operations[] = {
        kVersion,
        kResolve,
        {"register_class_and_url",
         "X_QV_TAG=t&X_QV_CONFIGURED_CLASS=C&X_QV_CLASS_HIERARCHY_CRC=9&parentCount=2&"
         "childCount=1&parent0=P0&parent1=P1&child0=K0",
         ""},
        {"io_object_proxied", kCall + "&name=n&leafClassName=lc&resolvedTag=rt&remoteSession=rs",
         ""},
        {"invoke_method",
         kCall +
             "&code=0&returnErrClustCode=1&tdr=t&struct=s&numberOfPointers=2&value0=v0&value1=" +
             std::string(3000, 'x'),
         "session=-9223372036854775808"},
        {"access_property",
         "ignoreErrors=0&argc=2&numberOfBatches=1&libraryPathName0=P&funcName0=f&className0=c&"
         "callingConvention0=cc&libraryPathName1=p&action0=0&id0=i0&flags0=f0&tdr0=t0&action1=1&"
         "id1=i1&flags1=f1&tdr1=t1&value1=v1",
         "session=5"},
        {"CLOSE_SESSION", kCall + "&session=0", ""},
    };
    for (const Request& request : operations) {
        Expect(request.operation, request, 0, ("0\t" + request.operation).c_str());
    }
}

// The error paths that end inside the plug-in, before the registry is asked.
void LocalErrors() {
    const struct {
        const char* what;
        Request request;
        int status;
        const char* body;
    } rows[] = {
        {"missing variable",
         {kVersion.operation, "X_QV_CLIENT_SIDE_VERSION=1", ""},
         400,
         "-356006\t"},
        {"text/html",
         {kVersion.operation, kVersion.query, "X-QV-Accept=TEXT/HTML"},
         406,
         "-356007\t"},
        {"unknown operation", {"no_such_operation", "", ""}, 501, "-2147467263\t"},
        {"empty operation name", {"", "", ""}, 501, "-2147467263\t"},
        {"bad session", {"close_session", kCall, "session=12abc"}, 500, "-356020\t"},
        {"absent session", {"invoke_method", kCall, ""}, 500, "-356020\t"},
        {"huge count, missing variables",
         {"access_property", "argc=99999999999", "session=1"},
         400,
         "-356006\t"},
    };
    for (const auto& row : rows) {
        Expect(row.what, row.request, row.status, row.body);
    }
}

// Every scripted fault fails the request with its code; the next request is served.
void RegistryFaults(RegistryServer& registry) {
    const struct {
        const char* what;
        Kind kind;
        uint32_t value;
        std::string bytes;
        int status;
        const char* body;
    } rows[] = {
        {"garbage frame", Kind::kRawBytes, 0, std::string("\x10\0\0\0garbage-garbage!", 20), 500,
         kTransport},
        {"frameLength 0", Kind::kFrameLength, 0, "", 500, kTransport},
        {"frameLength 2 GiB", Kind::kFrameLength, 0x80000000u, "xxxx", 500, kTransport},
        {"frameLength 17 MiB", Kind::kFrameLength, 17u << 20, "xxxx", 500, kTransport},
        {"9 parameters", Kind::kParameterCount, 9, "", 500, kTransport},
        {"kind 7", Kind::kKind, 7, "", 500, kTransport},
        {"version 0x0101", Kind::kVersion, 0x0101, "", 500, kTransport},
        {"closed after reading", Kind::kCloseAfterRead, 0, "", 500, kTransport},
        {"3 parameters (malformed)", Kind::kParameterCount, 3, "", 500, "-314898\t"},
        {"status -7", Kind::kStatus, 0, "", 500, "-7\t"},
        {"a 50 ms delay", Kind::kDelay, 50, "", 0, "0\tresolve_class_and_url"},
    };
    for (const auto& row : rows) {
        RegistryServer::Fault fault;
        fault.kind = row.kind;
        fault.value = row.value;
        fault.bytes = qv::zil::ByteString(row.bytes.data(), uint32_t(row.bytes.size()));
        fault.status.SetCode(-7);
        registry.SetFault(fault);
        Expect(std::string("registry fault: ") + row.what, kResolve, row.status, row.body);
        registry.SetFault(RegistryServer::Fault());
        Expect(std::string("served after ") + row.what, kResolve, 0, "0\tresolve_class_and_url");
    }
    // The registry stopped (the plug-in's connection dies) and started again.
    registry.Stop();
    Expect("registry stopped", kVersion, 500, kTransport);
    Expect("registry still stopped", kVersion, 500, kTransport);
    registry.Start();
    Expect("registry started again", kVersion, 0, "0\tcheck_version_compatibility");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::printf(
            "Usage: leak_driver PLUGIN [CYCLES]\n"
            "Loads the plug-in, serves its registry socket in-process and drives every\n"
            "operation and error path through CYCLES (default 3) Init/Finalize cycles.\n");
        return argc < 2 ? 2 : 0;
    }
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 3;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::printf("FAIL: dlopen: %s\n", dlerror());
        return 1;
    }
    const auto entry = [library](const char* name) { return dlsym(library, name); };
    g_init = reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvaneInit"));
    g_run = reinterpret_cast<QvPluginRunEntry>(entry("qv_variable_iotolvaneRun"));
    g_pause = reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvanePause"));
    g_resume = reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvaneResume"));
    g_finalize = reinterpret_cast<QvPluginVoidEntry>(entry("qv_variable_iotolvaneFinalize"));
    if (!g_init || !g_run || !g_pause || !g_resume || !g_finalize) {
        std::printf("FAIL: an entry point is missing\n");
        return 1;
    }

    Expect("request before Init", kVersion, 500, "-314899\t");
    RegistryServer registry(qv::portableRegistry::rpc::IPCClient::kDefaultSocketPath);
    // The first Init finds no registry: the first request fails, the next connects.
    g_init();
    Expect("no registry yet", kVersion, 500, kTransport);
    registry.Start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        std::printf("-- cycle %d\n", cycle);
        if (cycle > 1) {
            g_init();
        }
        g_pause();
        g_resume();
        EveryOperationServed();
        LocalErrors();
        RegistryFaults(registry);
        g_finalize();
        Expect("request after Finalize", kVersion, 500, "-314899\t");
    }
    // Init twice and Finalize twice in a row.
    g_init();
    g_init();
    Expect("served after a second Init", kVersion, 0, "0\tcheck_version_compatibility");
    g_finalize();
    g_finalize();
    registry.Stop();
    const bool closed = qv::wsruntime::internal::OpenRequestCount() == 0;
    std::printf("%s: no request left open\n", closed ? "PASS" : "FAIL");
    g_failures += closed ? 0 : 1;
    std::printf("%s: leak driver, %d cycles, %d failures\n", g_failures == 0 ? "PASS" : "FAIL",
                cycles, g_failures);
    return g_failures == 0 ? 0 : 1;
}
