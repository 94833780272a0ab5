// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The table that turns a socket error number (Linux numbering, any category) into the
// status code reported to the caller.
#include "rpc/IPCClient.h"

#include <cerrno>

#include "rpc/RegistryCallCodes.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

namespace {

constexpr uint32_t kRows = IPCClient::kSystemErrorRows;

struct Row {
    int value;
    int32_t code;
};

// The table is written with the names of the error numbers; the values are Linux's (the same
// on every architecture built here), which the checks below hold it to.
constexpr Row kOwnRows[] = {
    {EPERM, -314723},        {EINTR, -314713},        {EBADF, -314709},
    {EAGAIN, -314731},       {ENOMEM, -314722},       {EACCES, -314700},
    {EFAULT, -314710},       {EINVAL, -314714},       {EMFILE, -314720},
    {EPIPE, kBrokenPipe},    {ENAMETOOLONG, -314716}, {ENOTSOCK, -314726},
    {EMSGSIZE, -314715},     {ENOPROTOOPT, -314724},  {EOPNOTSUPP, -314728},
    {EAFNOSUPPORT, -314701}, {EADDRINUSE, -314702},   {ENETDOWN, -314717},
    {ENETUNREACH, -314719},  {ENETRESET, -314718},    {ECONNABORTED, -314706},
    {ECONNRESET, -314708},   {ENOBUFS, -314721},      {EISCONN, -314703},
    {ENOTCONN, -314725},     {ESHUTDOWN, -314729},    {ETIMEDOUT, kTimedOut},
    {ECONNREFUSED, -314707}, {EHOSTUNREACH, -314711}, {EALREADY, -314704},
    {EINPROGRESS, -314712},  {ECANCELED, -314727},
};

static_assert(EPERM == 1 && EINTR == 4 && EBADF == 9 && EAGAIN == 11 && ENOMEM == 12 &&
                  EACCES == 13 && EFAULT == 14 && EINVAL == 22 && EMFILE == 24 && EPIPE == 32 &&
                  ENAMETOOLONG == 36 && ENOTSOCK == 88 && EMSGSIZE == 90 && ENOPROTOOPT == 92 &&
                  EOPNOTSUPP == 95 && EAFNOSUPPORT == 97 && EADDRINUSE == 98,
              "error numbers are not Linux's");
static_assert(ENETDOWN == 100 && ENETUNREACH == 101 && ENETRESET == 102 && ECONNABORTED == 103 &&
                  ECONNRESET == 104 && ENOBUFS == 105 && EISCONN == 106 && ENOTCONN == 107 &&
                  ESHUTDOWN == 108 && ETIMEDOUT == 110 && ECONNREFUSED == 111 &&
                  EHOSTUNREACH == 113 && EALREADY == 114 && EINPROGRESS == 115 &&
                  ECANCELED == 125 && kRows == ECANCELED,
              "error numbers are not Linux's");

// Row i holds the code of value i + 1.
struct Table {
    int32_t codes[kRows];
    constexpr Table() : codes() {
        for (uint32_t i = 0; i < kRows; ++i) {
            codes[i] = kTransportFailure;
        }
        for (const Row& row : kOwnRows) {
            codes[row.value - 1] = row.code;
        }
    }
};

constexpr Table kTable;

}  // namespace

int32_t IPCClient::StatusCodeFromSystemError(const boost::system::error_code& error) {
    const int value = error.value();
    if (value < 1 || value > static_cast<int>(kRows)) {
        return kTransportFailure;
    }
    return kTable.codes[value - 1];
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
