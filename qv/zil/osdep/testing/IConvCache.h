// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// What the tests of IConvDescriptor read of its process-wide cache of closed descriptors.
// Defined in IConvDescriptor.cpp; any thread.
#pragma once

namespace qv {
namespace zil {
namespace osdep {

class IConvDescriptorTestPeer {
public:
    // Descriptors the cache holds now.
    static unsigned CachedCount();
};

}  // namespace osdep
}  // namespace zil
}  // namespace qv
