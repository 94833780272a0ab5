// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/SafeInteger.h"

#include "qv/zil/Exceptions.h"

namespace qv {
namespace zil {

void SafeInteger::ThrowOutOfRange(const char* file, int32_t line) {
    exception::ThrowAt(exception::OutOfRange(), file, line);
}

}  // namespace zil
}  // namespace qv
