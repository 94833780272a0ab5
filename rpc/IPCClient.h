// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Carries one remote procedure call at a time to the registry service over a local stream
// socket: writes the request frame, reads the response frame and copies the response's
// parameters back into the caller's strings. Every call is bounded by a time-out on the
// monotonic clock: the call's waits end at its deadline or once the watchdog thread has
// flagged it, and every step checks the elapsed time. Connect is bounded by the same
// time-out.
//
// Invoke may be called from several threads; calls are serialised by the call lock.
// Failures of the transport, the time-out and malformed answers become status codes in
// the caller's record; only memory exhaustion, a failing wait for the socket
// (boost::system::system_error) and a watchdog thread that cannot start
// (qv::zil::osdep::PosixError) leave as exceptions, and an exception out of a call closes
// the stream first. The destructor never throws.
// A response frameLength above kMaxFrameLength, or an answer that is not a response with
// the request's parameter count, is a malformed answer (kMalformedAnswer). After a time-out or an
// exception, and after any call that ends before its whole answer frame is read, the stream
// is closed, so that no later call reads this call's bytes as its own: further calls on that
// client report EBADF (-314709) and its owner replaces it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/io_service.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/system/error_code.hpp>

#include "qv/zil/StringBase.h"
#include "qv/zil/osdep/MonotonicClock.h"
#include "qv/zil/osdep/Mutex.h"
#include "qv/zil/osdep/Thread.h"
#include "rpc/RegistryCallCodes.h"
#include "rpc/StatusRecord.h"
#include "rpc/WireSizes.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

class IPCClient {
public:
    static constexpr const char* kDefaultSocketPath = "/tmp/qvPortableRegistry";
    static constexpr uint32_t kDefaultTimeoutMs = 60000;

    // The watchdog: one thread that runs one deadline per call between Arm and Cancel.
    class TimerThread : public zil::osdep::Thread {
    public:
        virtual void Arm() = 0;     // starts the deadline of the current call
        virtual void Cancel() = 0;  // ends the deadline started by the preceding Arm
        virtual void Start() = 0;   // starts the thread
        virtual void Stop() = 0;    // ends the thread's loop; Join afterwards
    };
    template <typename Handler>
    class TimerThreadImpl;

    // Builds everything; the socket stays closed and the watchdog thread is not started.
    explicit IPCClient(const std::string& socketPath = kDefaultSocketPath,
                       uint32_t timeoutMs = kDefaultTimeoutMs);
    ~IPCClient();
    IPCClient(const IPCClient&) = delete;
    IPCClient& operator=(const IPCClient&) = delete;

    // Connects to the socket path, waiting for room in the registry's backlog no longer
    // than the call time-out (ETIMEDOUT when the registry does not accept in time); the
    // error is handed back unchanged. After a failure it may be called again.
    boost::system::error_code Connect();
    TimerThread& Watchdog() { return *m_pWatchdog; }

    // One request/response exchange over the caller's parameter strings; the outcome is
    // in status. Does nothing when status.code is negative on entry.
    void Invoke(int32_t procedureId, zil::ByteString* parameters, uint32_t count,
                zil::ByteString& returnValue, variable::remoteconfig::StatusRecord& status);

    // The watchdog's deadline handler: a cancelled wait (125) does nothing; otherwise the
    // call is flagged as timed out, which ends its wait. Any thread.
    void OnTimeout(const boost::system::error_code& error);

    // The code of a system error: its table has a row for each error number from 1 to
    // kSystemErrorRows (Linux's numbers); any other number is kTransportFailure.
    static constexpr int kSystemErrorRows = 125;
    static int32_t StatusCodeFromSystemError(const boost::system::error_code& error);

private:
    enum class Direction { kWrite, kRead };

    // Sends the frame, receives the answer's frame and copies the answer back. True when the
    // whole answer frame was read (the stream is in step for the next call), whatever the
    // outcome in the status record.
    bool Exchange();
    // Sends or receives exactly `size` bytes; a time-out is ETIMEDOUT (timedOut set),
    // the end of the stream boost::asio::error::eof.
    boost::system::error_code Transfer(char* data, uint32_t size, Direction direction);
    // Waits for `events` on the socket; false (timedOut set) when the time is up.
    bool WaitUntilReady(int descriptor, short events);
    void CopyAnswer();
    // Records an error or an expired time limit; false when the call must end here.
    bool StepSucceeded(const boost::system::error_code& error);
    // Records kTimedOut and answers true once the call's time is up.
    bool TimeIsUp();
    void WriteRequest(int32_t procedureId);
    void CloseStream();
    // Connects `descriptor` once the registry's backlog has room, within the time-out;
    // 0 or the errno (EAGAIN when the time ran out).
    int ConnectWaiting(int descriptor);
    static void SetSendTimeout(int descriptor, uint32_t milliseconds);

    zil::osdep::Mutex m_callLock;
    zil::osdep::MonotonicClock m_clock;
    boost::asio::io_service m_io;  // holds the socket; the transfers do not run on it
    boost::asio::local::stream_protocol::endpoint m_endpoint;
    boost::asio::local::stream_protocol::socket m_socket;
    int m_nUnconnected = -1;  // a socket whose connect failed at once, for the next Connect
    uint32_t m_nTimeoutMs;
    std::unique_ptr<TimerThread> m_pWatchdog;
    std::atomic<bool> m_bTimedOut;

    // State of the call in progress, valid between the start and the end of Invoke.
    zil::ByteString m_frame;
    zil::ByteString* m_pParameters = nullptr;
    uint32_t m_nCount = 0;
    zil::ByteString* m_pReturnValue = nullptr;
    variable::remoteconfig::StatusRecord* m_pStatus = nullptr;
    uint64_t m_nStartUs = 0;  // monotonic clock at the start of the call
    uint32_t m_nBodyLength = 0;
};

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
