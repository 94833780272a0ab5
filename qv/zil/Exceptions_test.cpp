// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "qv/zil/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "qv/zil/StringBase.h"

using namespace qv::zil;
using namespace qv::zil::exception;

namespace {
// Throws a copy of thrown, typed by its static type Throw, and reports whether a handler for Catch
// takes it; any other exception falls to catch (...) and gives false.
template <typename Catch, typename Throw>
bool CaughtAs(const Throw& thrown) {
    try {
        throw thrown;
    } catch (const Catch&) {
        return true;
    } catch (...) {
        return false;
    }
}
// Copies the exception into a shared_ptr of its own dynamic type, so one table can hold every
// class and reach what() and GetCode() through virtual calls on the base.
template <typename T>
std::shared_ptr<const Exception> Shared(const T& exception) {
    return std::make_shared<T>(exception);
}
}  // namespace

TEST(Exceptions, FixedTextsAndCodes) {
    const Exception base;
    EXPECT_STREQ("unspecified exception", base.what());
    EXPECT_EQ(-1, base.GetCode());
    EXPECT_EQ(0, base.line);
    EXPECT_EQ(nullptr, base.file);

    const struct {
        std::shared_ptr<const Exception> thrown;
        const char* text;
        uint32_t code;  // OutOfRange and BoundExceeded share one
    } rows[] = {
        {Shared(OutOfRange()), "Out of range", 0x8ABC7007},
        {Shared(BoundExceeded()), "A request was made that would exceed the bounds", 0x8ABC7007},
        {Shared(InvalidSequence()), "Invalid UTF8 encoding sequence", 0x8ABC7030},
        {Shared(InvalidArgument()), "Invalid argument(s)", 0x8ABC700F},
        {Shared(InvalidLocale()), "Invalid locale", 0x8ABC7024},
        {Shared(NotImplemented()), "Not implemented", 0x80004001},
        {Shared(UnableToConvert()), "Unable to convert.", 0x8ABC7034},
        {Shared(BufferOverflow()), "Buffer overflowed", 0x8ABC7017},
        {Shared(DeserializationError()), "Failed to deserialize", 0x8ABC7014},
        {Shared(OutOfRange2(ByteString("d"))), "Out of range: d", 0x8ABC7007},
        {Shared(InvalidArgument2(ByteString("x"))), "Invalid argument(s): x", 0x8ABC700F},
        {Shared(OutOfRange2(ByteString())), "Out of range: ", 0x8ABC7007},
        {Shared(BoundExceeded2(ByteString("Resulting string too large"))),
         "A request was made that would exceed the bounds: Resulting string too large", 0x8ABC7007},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(row.text, row.thrown->what());
        // The table holds the codes as unsigned patterns; the cast lets them compare with the
        // signed value GetCode returns.
        EXPECT_EQ(static_cast<int32_t>(row.code), row.thrown->GetCode()) << row.text;
    }
}

// The copy has a message buffer of its own: its what() points elsewhere, and it still reads
// correctly after the original is deleted.
TEST(Exceptions, ACopyOwnsItsComposedMessage) {
    OutOfRange2* original = new OutOfRange2(ByteString("detail"));
    const OutOfRange2 copy(*original);
    const char* originalText = original->what();
    EXPECT_NE(originalText, copy.what());
    delete original;
    EXPECT_STREQ("Out of range: detail", copy.what());
}

TEST(Exceptions, CatchClausesFollowTheHierarchy) {
    EXPECT_TRUE((CaughtAs<OutOfRange>(OutOfRange2(ByteString("d")))));
    EXPECT_TRUE((CaughtAs<BoundExceeded>(BoundExceeded2(ByteString("d")))));
    EXPECT_TRUE((CaughtAs<InvalidArgument>(InvalidArgument2(ByteString("d")))));
    EXPECT_TRUE((CaughtAs<Exception>(BufferOverflow())));
    EXPECT_TRUE((CaughtAs<std::exception>(InvalidLocale())));
    // std::bad_alloc derives from std::exception but not from Exception, so the Exception handler
    // misses it.
    EXPECT_FALSE((CaughtAs<Exception>(std::bad_alloc())));
    // BoundExceeded shares OutOfRange's code but not its base, so an OutOfRange handler does not
    // catch it.
    EXPECT_FALSE((CaughtAs<OutOfRange>(BoundExceeded())));
}
