// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/osdep/OSException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "qv/zil/osdep/PosixError.h"

using qv::zil::ByteString;
using qv::zil::osdep::OSException;
using qv::zil::osdep::PosixError;

// A default-constructed OSException reports the fixed text, the fixed code 42 and native error 0.
TEST(OSException, TextsNumbersAndCodes) {
    const OSException unknown;
    EXPECT_STREQ("Unknown error", unknown.what());
    EXPECT_EQ(42, unknown.GetCode());
    EXPECT_EQ(0, unknown.GetNativeError());
    // what() returns the given text as it is; the number 5 plays no part in it.
    EXPECT_STREQ("mount failed", OSException(ByteString("mount failed"), 5).what());

    // A PosixError says what strerror says; its code is 0 for 0, 7 for ENOENT, else 42.
    const struct {
        int number;
        int32_t code;
    } rows[] = {{0, 0}, {ENOENT, 7}, {EACCES, 42}};
    for (const auto& row : rows) {
        const PosixError error(row.number);
        EXPECT_EQ(row.code, error.GetCode()) << row.number;
        EXPECT_EQ(row.number, error.GetNativeError());
        EXPECT_STREQ(std::strerror(row.number), error.what());
    }
    EXPECT_STREQ("custom", PosixError(ByteString("custom"), EAGAIN).what());
    // errno is set just before the default constructor, which reads the calling thread's errno
    // when it runs; any call in between could overwrite it.
    errno = EPERM;
    EXPECT_EQ(EPERM, PosixError().GetNativeError());
    // The handler names the base Exception, so a PosixError must be caught through OSException's
    // base class.
    EXPECT_THROW(throw PosixError(EINVAL), qv::zil::exception::Exception);
}
