// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The tests' view of the running announcement. Defined in Advertisement.cpp.
#pragma once

#include "advertise/MdnsService.h"

namespace qv::variable::remoteconfig {

// The running announcement, or null; read it only from the thread that starts and stops.
MdnsService* CurrentAdvertisement();

}  // namespace qv::variable::remoteconfig
