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
