// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// One iconv conversion descriptor, borrowed for the lifetime of this object. Opening a
// descriptor costs far more than converting a short text, so returned descriptors are kept
// in a small process-wide cache (a few per process, each lent to one owner at a time) and
// handed out again for the same pair of character sets under the same locale character
// set. A descriptor comes back reset to its initial shift state. The cache is emptied when
// the program or the library that holds it is unloaded; a descriptor given back after that
// is simply closed.
#pragma once

#include <iconv.h>

namespace qv {
namespace zil {
namespace osdep {

class IConvDescriptor {
public:
    // A descriptor converting from `from` into `to`, where "" names the calling thread's
    // locale's character set; not open (IsOpen false) when iconv knows no such conversion,
    // which the converter reports as InvalidLocale.
    IConvDescriptor(const char* to, const char* from);
    ~IConvDescriptor();
    IConvDescriptor(const IConvDescriptor&) = delete;
    IConvDescriptor& operator=(const IConvDescriptor&) = delete;

    // iconv_open's failure value is (iconv_t)-1.
    bool IsOpen() const {
        return m_descriptor != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    }
    iconv_t Get() const { return m_descriptor; }

    // For tests: how many closed descriptors the process-wide cache holds now, and closing
    // them all (the cache stays in use).
    static unsigned CachedCount();
    static void CloseCached();

private:
    struct Key {
        char to[32];
        char from[32];
        char localeCharset[32];
    };
    struct Cache;
    static bool MakeKey(const char* to, const char* from, Key& key);

    iconv_t m_descriptor;
    bool m_bCacheable;
    Key m_key;
};

}  // namespace osdep
}  // namespace zil
}  // namespace qv
