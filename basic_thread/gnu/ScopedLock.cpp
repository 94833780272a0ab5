// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/ScopedLock.h"

namespace mthread {

// m_bLocked becomes true only after Lock returns, so Release and the destructor unlock only a
// mutex this object took.
ScopedLock::ScopedLock(PthreadMutex& mutex) : m_pMutex(&mutex), m_bLocked(false) {
    m_pMutex->Lock();
    m_bLocked = true;
}

ScopedLock::~ScopedLock() { Release(); }

void ScopedLock::Release() {
    if (m_bLocked) {
        m_pMutex->Unlock();
        m_bLocked = false;
    }
}

}  // namespace mthread
