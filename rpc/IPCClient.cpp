// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// One call of the IPC client and its watchdog:
//
//   Invoke: frame the request, Arm the watchdog, then on the calling thread
//     send the whole frame -> receive 4 bytes (frameLength L) -> receive L - 4 bytes
//     -> time up? -314730 : parse -> not a response or another parameter count: -314898;
//        else copy the answer
//   Cancel the watchdog
//   ended before the whole answer frame was read? -> close the socket (timed out: -314730)
//   exception out of the exchange? -> close the socket, rethrow
//
// The stream rule: a call that ends anywhere before its whole answer frame is read (an error,
// the time-out, a bad frameLength, the end of the stream part-way) may leave bytes of its
// request or answer on the stream, so it closes the stream; no later call can take them for
// its own answer. Once the whole frame is read the call's outcome stands, even if the
// watchdog flags the call a moment later.
//
// Every transfer is non-blocking; while the socket is not ready the call waits in poll()
// until the call's deadline on the monotonic clock, in slices that also end the wait once
// the watchdog's OnTimeout has flagged the call. A socket error ends the call with its
// code; every step also checks the elapsed time.
#include "rpc/IPCClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <boost/asio/error.hpp>
#include <boost/bind/bind.hpp>
#include <boost/system/system_error.hpp>

#include "rpc/RequestMessage.h"
#include "rpc/ResponseMessage.h"
#include "rpc/TimerThreadImpl.h"
#include "rpc/Wire.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

using boost::system::error_code;
using variable::remoteconfig::StatusRecord;

namespace {

constexpr uint64_t kMicrosecond = 1000;  // clock unit in nanoseconds

// The frame buffer is kept for the next call up to this size, so that ordinary calls do
// not allocate it afresh each time.
constexpr uint32_t kKeptFrameBytes = 64u * 1024u;

template <typename Handler>
IPCClient::TimerThread* MakeWatchdog(Handler handler, uint32_t timeoutMs) {
    return new IPCClient::TimerThreadImpl<Handler>(handler, timeoutMs);
}

// Calls the watchdog's Cancel on every way out of the event loop's run.
class CancelOnExit {
public:
    explicit CancelOnExit(IPCClient::TimerThread& watchdog) : m_watchdog(watchdog) {}
    ~CancelOnExit() { m_watchdog.Cancel(); }
    CancelOnExit(const CancelOnExit&) = delete;
    CancelOnExit& operator=(const CancelOnExit&) = delete;

private:
    IPCClient::TimerThread& m_watchdog;
};

}  // namespace

IPCClient::IPCClient(const std::string& socketPath, uint32_t timeoutMs)
    : m_endpoint(socketPath),
      m_socket(m_io),
      m_nTimeoutMs(timeoutMs),
      m_pWatchdog(MakeWatchdog(boost::bind(&IPCClient::OnTimeout, this, boost::placeholders::_1),
                               timeoutMs)),
      m_bTimedOut(false) {}

IPCClient::~IPCClient() {
    error_code ignored;  // a destructor never throws: a close error is dropped here
    m_socket.close(ignored);
    if (m_nUnconnected >= 0) {
        ::close(m_nUnconnected);
    }
    m_pWatchdog->Stop();
    m_pWatchdog->Join();
    m_pWatchdog.reset();
}

error_code IPCClient::Connect() {
    if (m_socket.is_open()) {
        return error_code(EISCONN, boost::system::system_category());
    }
    // The socket is made and connected by hand and handed to Asio only once connected. The
    // first connect does not wait: a registry with room in its backlog is connected at once,
    // a missing or refusing one fails at once and leaves the socket unconnected, ready for
    // the next attempt, so that while the registry is down a request costs one connect.
    if (m_nUnconnected < 0) {
        m_nUnconnected = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_nUnconnected < 0) {
            return error_code(errno, boost::system::system_category());
        }
    }
    int number = ::connect(m_nUnconnected, m_endpoint.data(), m_endpoint.size()) == 0 ? 0 : errno;
    if (number != 0 && number != EAGAIN && number != EINTR) {
        return error_code(number, boost::system::system_category());
    }
    const int descriptor = m_nUnconnected;
    m_nUnconnected = -1;
    if (number != 0) {
        number = ConnectWaiting(descriptor);
    }
    error_code error;
    if (number == 0) {
        m_socket.assign(boost::asio::local::stream_protocol(), descriptor, error);
    } else {
        error = number == EAGAIN ? make_error_code(boost::asio::error::timed_out)
                                 : error_code(number, boost::system::system_category());
    }
    if (error) {
        ::close(descriptor);
    }
    return error;
}

int IPCClient::ConnectWaiting(int descriptor) {
    // The registry's backlog is full (it does not accept: busy, or stopped): a blocking
    // connect waits until there is room, and on a local socket the send time-out bounds that
    // wait; running out of it (EAGAIN) is the call's time-out. (Asio's connect would wait
    // for writability without a limit.) A signal that interrupts the wait leaves the socket
    // unconnected: it connects again with the time that is left.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return errno;
    }
    const uint64_t startUs = m_clock.Now(kMicrosecond);
    const uint64_t limitUs = uint64_t(m_nTimeoutMs) * 1000u;
    int number = 0;
    do {
        const uint64_t elapsedUs = m_clock.Now(kMicrosecond) - startUs;
        if (elapsedUs >= limitUs) {
            return EAGAIN;
        }
        SetSendTimeout(descriptor, static_cast<uint32_t>((limitUs - elapsedUs + 999u) / 1000u));
        number = ::connect(descriptor, m_endpoint.data(), m_endpoint.size()) == 0 ? 0 : errno;
    } while (number == EINTR);
    SetSendTimeout(descriptor, 0);
    return number;
}

void IPCClient::SetSendTimeout(int descriptor, uint32_t milliseconds) {
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(milliseconds / 1000u);
    limit.tv_usec = static_cast<suseconds_t>((milliseconds % 1000u) * 1000u);
    // Without the limit the connect still works, only without a bound: nothing to report.
    (void)::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void IPCClient::OnTimeout(const error_code& error) {
    if (error.value() == boost::asio::error::operation_aborted) {
        return;
    }
    m_bTimedOut = true;  // the waiting call sees it within one slice of its wait
}

void IPCClient::Invoke(int32_t procedureId, zil::ByteString* parameters, uint32_t count,
                       zil::ByteString& returnValue, StatusRecord& status) {
    if (status.IsError()) {
        return;
    }
    zil::osdep::Mutex::ScopedLock callLock(m_callLock);
    m_pParameters = parameters;
    m_nCount = count;
    m_pReturnValue = &returnValue;
    m_pStatus = &status;
    WriteRequest(procedureId);
    if (status.IsError()) {
        return;
    }
    m_bTimedOut = false;
    m_nStartUs = m_clock.Now(kMicrosecond);
    m_pWatchdog->Arm();
    bool wholeAnswerRead = false;
    {
        CancelOnExit cancel(*m_pWatchdog);
        try {
            wholeAnswerRead = Exchange();
        } catch (...) {
            // Whatever left the exchange (memory exhausted after the header was read, a
            // failed wait) may have left part of the answer unread.
            CloseStream();
            throw;
        }
    }
    if (!wholeAnswerRead) {
        CloseStream();
        if (m_bTimedOut) {
            status.SetCode(kTimedOut);
        }
    }
    if (m_frame.capacity() > kKeptFrameBytes) {
        m_frame = zil::ByteString();  // a large answer's buffer is not kept between calls
    }
}

bool IPCClient::Exchange() {
    if (!StepSucceeded(Transfer(m_frame.data(), m_frame.size(), Direction::kWrite))) {
        return false;
    }
    if (m_frame.size() < kFrameLengthBytes) {
        m_frame.resize(kFrameLengthBytes);
    }
    if (!StepSucceeded(Transfer(m_frame.data(), kFrameLengthBytes, Direction::kRead))) {
        return false;
    }
    const uint32_t frameLength = Wire::PeekUInt32(m_frame.data());
    if (frameLength < kMinFrameLength || frameLength > kMaxFrameLength) {
        m_pStatus->SetCode(kMalformedAnswer);
        return false;
    }
    m_nBodyLength = frameLength - kFrameLengthBytes;
    if (m_frame.size() < m_nBodyLength) {
        m_frame.resize(m_nBodyLength);
    }
    const error_code error = Transfer(m_frame.data(), m_nBodyLength, Direction::kRead);
    if (error) {
        m_pStatus->SetCode(StatusCodeFromSystemError(error));
        return false;
    }
    if (!TimeIsUp()) {
        CopyAnswer();
    }
    return true;
}

error_code IPCClient::Transfer(char* data, uint32_t size, Direction direction) {
    if (!m_socket.is_open()) {
        return make_error_code(boost::asio::error::bad_descriptor);
    }
    const int descriptor = m_socket.native_handle();
    while (size != 0) {
        const ssize_t done = direction == Direction::kWrite
                                 ? ::send(descriptor, data, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                                 : ::recv(descriptor, data, size, MSG_DONTWAIT);
        if (done > 0) {
            data += done;
            size -= static_cast<uint32_t>(done);
            continue;
        }
        if (done == 0) {
            return make_error_code(boost::asio::error::eof);  // the registry closed the stream
        }
        const int number = errno;
        if (number == EINTR) {
            continue;
        }
        if (number != EAGAIN && number != EWOULDBLOCK) {
            return error_code(number, boost::system::system_category());
        }
        if (!WaitUntilReady(descriptor, direction == Direction::kWrite ? POLLOUT : POLLIN)) {
            return make_error_code(boost::asio::error::timed_out);
        }
    }
    return error_code();
}

bool IPCClient::WaitUntilReady(int descriptor, short events) {
    // Waits in slices, so that the watchdog's OnTimeout ends a waiting call within one
    // slice whatever the call's own deadline says.
    constexpr uint64_t kSliceUs = 100u * 1000u;
    const uint64_t limitUs = uint64_t(m_nTimeoutMs) * 1000u;
    for (;;) {
        const uint64_t elapsedUs = m_clock.Now(kMicrosecond) - m_nStartUs;
        if (m_bTimedOut || elapsedUs >= limitUs) {
            m_bTimedOut = true;
            return false;
        }
        const uint64_t waitUs = std::min(limitUs - elapsedUs, kSliceUs);
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>((waitUs + 999u) / 1000u));
        if (ready > 0) {
            return true;  // ready, or an error that the next transfer reports
        }
        if (ready < 0 && errno != EINTR) {
            throw boost::system::system_error(error_code(errno, boost::system::system_category()),
                                              "poll");
        }
    }
}

void IPCClient::CloseStream() {
    // Part of this call's answer may still be on its way: no later call may read it.
    error_code ignored;
    m_socket.close(ignored);
}

void IPCClient::WriteRequest(int32_t procedureId) {
    const uint32_t size = RequestMessage::GetSerializedSize(m_pParameters, m_nCount);
    if (size > 0xFFFFFFFFu - kFrameLengthBytes) {
        m_pStatus->SetCode(kMarshallingFailure);  // cannot be framed
        return;
    }
    m_frame.resize(0);
    m_frame.resize(size + kFrameLengthBytes);
    Wire::PokeUInt32(size + kFrameLengthBytes, m_frame.data());
    char* cursor = m_frame.data() + kFrameLengthBytes;
    RequestMessage::Serialize(procedureId, m_pParameters, m_nCount, cursor,
                              m_frame.data() + m_frame.size());
}

bool IPCClient::StepSucceeded(const error_code& error) {
    if (error) {
        m_pStatus->SetCode(StatusCodeFromSystemError(error));
        return false;
    }
    return !TimeIsUp();
}

bool IPCClient::TimeIsUp() {
    // In microseconds, so that rounding to whole milliseconds never ends a call early;
    // 64 bits of them do not wrap.
    if (m_clock.Now(kMicrosecond) - m_nStartUs >= uint64_t(m_nTimeoutMs) * 1000u) {
        m_pStatus->SetCode(kTimedOut);
        return true;
    }
    return false;
}

void IPCClient::CopyAnswer() {
    // Anything but a well-formed response with the request's parameter count cannot be this
    // call's answer; reported as malformed rather than as a success that carries nothing.
    const char* cursor = m_frame.data();
    if (!ResponseMessage::DeserializeInto(cursor, m_frame.data() + m_nBodyLength, m_pParameters,
                                          m_nCount, *m_pReturnValue)) {
        m_pStatus->SetCode(kMalformedAnswer);
    }
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
