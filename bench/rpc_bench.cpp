// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// One registry call through IPCClient::Invoke against the development registry, versus a
// plain blocking write and read of the very same frame bytes to the same server. Prints
// Google Benchmark's table and then the "Invoke / plain" ratio of the times per call.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rpc/IPCClient.h"
#include "rpc/RemoteDataSender.h"
#include "rpc/Wire.h"
#include "tools/registry/RegistryServer.h"

namespace {

using qv::devtools::RegistryServer;
using qv::portableRegistry::rpc::IPCClient;
using qv::portableRegistry::rpc::RequestMessage;
using qv::portableRegistry::rpc::Wire;
using qv::variable::remoteconfig::ArgumentList;
using qv::variable::remoteconfig::RemoteDataSender;
using qv::variable::remoteconfig::StatusRecord;
using qv::zil::ByteString;

// Answers with the request's own parameters, so that every call sends the same bytes.
RegistryServer::Reply Identity(const RequestMessage& request) {
    // Copies every request parameter in index order into the reply, so each reply carries the same
    // number of parameters with the same bytes, and its size stays the same from call to call.
    RegistryServer::Reply reply;
    for (uint32_t i = 0; i < request.GetParameterCount(); ++i) {
        reply.parameters.push_back(request.GetParameter(i));
    }
    return reply;
}

// The four parameters the data sender makes for "close_session" with no arguments.
std::vector<ByteString> SenderParameters() {
    // The vector is sized to four up front and each encoder fills its own slot: argument list,
    // procedure name, an empty string, then a default StatusRecord. This count of four must match
    // the 4 given to Invoke and to ParameterArray::Create below.
    std::vector<ByteString> parameters(4);
    StatusRecord status;
    RemoteDataSender::EncodeStringList(ArgumentList(), parameters[0], status);
    RemoteDataSender::EncodeString("close_session", parameters[1], status);
    RemoteDataSender::EncodeString("", parameters[2], status);
    RemoteDataSender::EncodeStatus(StatusRecord(), parameters[3], status);
    return parameters;
}

// Owns the temporary directory, the socket path inside it and the server that listens on that
// path; both benchmarks connect to this one server.
struct Registry {
    std::string directory;
    std::string path;
    std::unique_ptr<RegistryServer> server;

    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created directory's name. No
    // benchmark can run without a server, so a failure ends the whole program with status 1. The
    // server is started before any client connects.
    Registry() {
        char pattern[] = "/tmp/qv-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        directory = pattern;
        path = directory + "/registry";
        server.reset(new RegistryServer(path, &Identity));
        server->Start();
    }
    // The server is destroyed first, and only then is the directory removed. rmdir removes only an
    // empty directory, and its result is not checked.
    ~Registry() {
        server.reset();
        rmdir(directory.c_str());
    }
};

// A function-local static, so the server is created only when the first benchmark runs and is
// destroyed at program exit.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Connects once, outside the timed loop, and starts the client's watchdog before timing; a nonzero
// return from Connect counts as failure. Each iteration is one Invoke of procedure 0 with the four
// sender parameters. A nonzero status code ends the run through SkipWithError, which also keeps
// the run out of CollectingReporter's times.
void InvokeRoundTrip(benchmark::State& state) {
    IPCClient client(TheRegistry().path);
    if (client.Connect()) {
        state.SkipWithError("connect failed");
        return;
    }
    client.Watchdog().Start();
    std::vector<ByteString> parameters = SenderParameters();
    ByteString returnValue;
    StatusRecord status;
    for (auto _ : state) {
        client.Invoke(0, parameters.data(), 4, returnValue, status);
        if (status.code != 0) {
            state.SkipWithError("call failed");
            break;
        }
    }
}

// The frame is a 4-byte length prefix, and the value it holds counts the prefix itself, followed
// by the serialized request. For example, a serialized size of 100 gives a 104-byte frame whose
// prefix holds 104.
void PlainRoundTrip(benchmark::State& state) {
    // The exact frame Invoke sends, built the same way.
    std::vector<ByteString> parameters = SenderParameters();
    RequestMessage request;
    request.SetProcedureId(0);
    qv::portableRegistry::rpc::ParameterArray* holder =
        qv::portableRegistry::rpc::ParameterArray::Create(4);
    for (uint32_t i = 0; i < 4; ++i) {
        holder->Strings()[i] = parameters[i];
    }
    request.SetParameters(holder, 4);
    std::vector<char> frame(request.GetSerializedSize() + 4);
    Wire::PokeUInt32(static_cast<uint32_t>(frame.size()), frame.data());
    char* cursor = frame.data() + 4;
    request.Serialize(cursor, frame.data() + frame.size());

    // The socket is connected once before the loop, as InvokeRoundTrip connects before its own
    // loop, so neither measurement includes connection setup.
    boost::asio::io_service io;
    boost::asio::local::stream_protocol::socket socket(io);
    boost::system::error_code error;
    socket.connect(boost::asio::local::stream_protocol::endpoint(TheRegistry().path), error);
    if (error) {
        state.SkipWithError("connect failed");
        return;
    }
    std::vector<char> answer(frame.size());
    for (auto _ : state) {
        boost::asio::write(socket, boost::asio::buffer(frame));
        char header[4];
        // The reply's length prefix also counts its own 4 bytes, so only length - 4 bytes remain
        // to be read. For example, a header of 104 means 100 more bytes.
        boost::asio::read(socket, boost::asio::buffer(header, 4));
        const uint32_t length = Wire::PeekUInt32(header);
        answer.resize(length - 4);
        boost::asio::read(socket, boost::asio::buffer(answer));
        benchmark::DoNotOptimize(answer.data());
    }
}

// Keeps the real time per iteration of every run (the median with repetitions).
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Passes the runs on to the console reporter first, so the table prints unchanged, and then
    // records them. Aggregates other than the median are skipped, as are runs that ended with an
    // error. A later run with the same function name overwrites the time stored earlier.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if ((aggregate && run.aggregate_name != "median") || run.error_occurred) {
                continue;
            }
            m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    // Returns 0.0 for a name that was never recorded, whether it was filtered out, skipped or
    // failed; main reads 0.0 as "not run".
    double Time(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

// Both benchmarks use real time, so the server's time to answer counts toward each call.
// Initialize removes the flags it recognises, and any argument left over makes the program exit
// with 1 before anything runs.
int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("rpc/invoke", InvokeRoundTrip)->UseRealTime();
    benchmark::RegisterBenchmark("rpc/plain", PlainRoundTrip)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double invoke = reporter.Time("rpc/invoke");
    const double plain = reporter.Time("rpc/plain");
    // If either time is missing, no ratio is printed, and this also keeps the division below from
    // dividing by zero.
    if (invoke == 0.0 || plain == 0.0) {
        std::printf("\nrpc round trip: (not run)\n");
        return 0;
    }
    // For example, invoke 12.00 and plain 8.00 print a ratio of 1.50.
    std::printf("\n%-24s %12s %12s %14s\n", "pair", "invoke", "plain", "invoke/plain");
    std::printf("%-24s %12.2f %12.2f %14.2f\n", "round trip (time/call)", invoke, plain,
                invoke / plain);
    return 0;
}
