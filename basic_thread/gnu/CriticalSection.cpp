// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "basic_thread/gnu/CriticalSection.h"

namespace mthread {

CriticalSection::CriticalSection() : PthreadMutex(PTHREAD_MUTEX_RECURSIVE) {}

}  // namespace mthread
