// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Turns the bytes of one received message (without its frame length) into a request or
// a response object chosen by the kind in its header. Reports failures in the status
// record, never as foundation exceptions: kMalformedAnswer for a short or malformed
// message, kTransportFailure for any other foundation failure; returns none, with the status
// unchanged, for a version above kProtocolVersion or a kind other than 0 and 1. Does nothing when
// the status code is already negative. Stateless; any thread. std::bad_alloc passes through.
#pragma once

#include <memory>

#include "rpc/Message.h"
#include "rpc/RegistryCallCodes.h"
#include "rpc/StatusRecord.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

std::unique_ptr<Message> ParseMessage(const char*& cursor, const char* end,
                                      variable::remoteconfig::StatusRecord& status);

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
