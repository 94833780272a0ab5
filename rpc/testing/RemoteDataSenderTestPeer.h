// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// What the data sender's tests read of it beyond its interface: whether it holds a client.
#pragma once

#include "rpc/RemoteDataSender.h"

namespace qv {
namespace variable {
namespace remoteconfig {

class RemoteDataSenderTestPeer {
public:
    static bool IsConnected(const RemoteDataSender& sender) { return sender.m_pClient != nullptr; }
};

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
