// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Shared by the fuzz targets: a property that does not hold is a finding. Check names the
// target's source file and the broken property on stderr and aborts, so libFuzzer keeps the
// input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QV_FUZZ_CHECK(condition, what)                                 \
    do {                                                               \
        if (!(condition)) {                                            \
            std::fprintf(stderr, "%s: finding: %s\n", __FILE__, what); \
            std::abort();                                              \
        }                                                              \
    } while (0)
