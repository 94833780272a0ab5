// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/MdnsError.h"

#include <avahi-common/error.h>

namespace qv::variable::remoteconfig {

namespace {

constexpr int kLowest = AVAHI_ERR_INVALID_ARGUMENT;  // -51
constexpr int kEntries = 1 - kLowest;                // 0 .. -51

// Built at compile time; a number n sits at index n - kLowest, so AVAHI_OK lands at 51 and
// AVAHI_ERR_INVALID_ARGUMENT at 0.
struct Table {
    int code[kEntries];
    constexpr Table() : code() {
        // Every slot starts as kMdnsFailure, so each Avahi number not set below maps to the
        // general failure.
        for (int i = 0; i < kEntries; ++i) {
            code[i] = kMdnsFailure;
        }
        Set(AVAHI_OK, kMdnsOk);
        Set(AVAHI_ERR_NO_MEMORY, kMdnsNoMemory);
        Set(AVAHI_ERR_INVALID_ARGUMENT, kMdnsInvalidArgument);
        Set(AVAHI_ERR_NO_DAEMON, kMdnsNoDaemon);
        Set(AVAHI_ERR_INVALID_KEY, kMdnsInvalidKey);
        Set(AVAHI_ERR_COLLISION, kMdnsCollision);
        Set(AVAHI_ERR_INVALID_FLAGS, kMdnsInvalidFlags);
        Set(AVAHI_ERR_ACCESS_DENIED, kMdnsAccessDenied);
        Set(AVAHI_ERR_NOT_SUPPORTED, kMdnsNotSupported);
        Set(AVAHI_ERR_NO_NETWORK, kMdnsNoNetwork);
        // AVAHI_ERR_NOT_PERMITTED stays a general failure, distinct from access denied.
    }
    // avahiError must lie between kLowest and 0; out of range, the constant evaluation of kTable
    // fails and the file does not compile.
    constexpr void Set(int avahiError, int publisherCode) {
        code[avahiError - kLowest] = publisherCode;
    }
};

constexpr Table kTable;
static_assert(kEntries == 52, "one entry per Avahi error number from 0 to -51");

}  // namespace

int MdnsErrorFromAvahi(int avahiError) {
    // The range check keeps the index within 0..51; for a number above 0 or below -51 the table is
    // never read.
    if (avahiError > AVAHI_OK || avahiError < kLowest) {
        return kMdnsFailure;
    }
    return kTable.code[avahiError - kLowest];
}

}  // namespace qv::variable::remoteconfig
