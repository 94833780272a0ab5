// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/SessionOperations.h"

#include "plugin/RequestCodes.h"
#include "plugin/VariableReader.h"
#include "qv/zil/Exceptions.h"
#include "qv/zil/osdep/IntegerToString.h"

namespace qv {
namespace variable {
namespace remoteconfig {

namespace {

const char* const kMethodNames[] = {"X_QV_LIBRARY_PATH_NAME", "X_QV_FUNC_NAME", "X_QV_CLASS_NAME",
                                    "X_QV_CALLING_CONVENTION"};

// Reads the four names in table order, so they land in the argument list in that order; after the
// first absent one, each later read returns at once, and the values already appended stay.
void ReadMethodNames(uint32_t handle, ArgumentList& arguments, StatusRecord& status) {
    for (const char* name : kMethodNames) {
        ReadVariable(handle, arguments, name, status);
    }
}

// The session value first; false when the handler must stop.
bool StartSession(IRequestContext* context, ArgumentList& arguments, StatusRecord& status) {
    // A negative code on entry appends nothing, not even the session value.
    if (status.IsError()) {
        return false;
    }
    AppendSessionArgument(context, arguments, status);
    return !status.IsError();
}

// Reads the batch variables of one argument: libraryPathName i, and funcName b, className b,
// callingConvention b when the path differs (ignoring ASCII case) from the previous one.
void ReadBatchEntry(uint32_t handle, ArgumentList& arguments, int32_t index,
                    zil::ByteString& previousPath, int32_t& batch, StatusRecord& status) {
    // The path just read is now arguments.back(), which the comparison and the copy below use.
    ReadNumberedVariable(handle, arguments, "libraryPathName", index, status);
    if (status.IsError()) {
        return;
    }
    // Index 0 always opens a batch; later ones open a batch only on a case-insensitive change of
    // path. For example, paths "A.dll", "a.DLL", "b.dll" open batch 0 at index 0, none at index 1,
    // and batch 1 at index 2.
    const bool opensBatch =
        index == 0 || arguments.back().IsNotEqual(previousPath, zil::CompareMode::IgnoreCase);
    // Updated for every entry, so each path is compared with the one just before it, not with the
    // path that opened the batch.
    previousPath = arguments.back();
    if (opensBatch) {
        ReadNumberedVariable(handle, arguments, "funcName", batch, status);
        ReadNumberedVariable(handle, arguments, "className", batch, status);
        ReadNumberedVariable(handle, arguments, "callingConvention", batch, status);
        // The batch number counts only opened batches, so funcName, className and
        // callingConvention are numbered 0, 1, 2… without gaps, independently of the argument
        // index.
        ++batch;
    }
}

// Reads action i, id i, flags i, tdr i, and value i when the action is 1.
void ReadActionEntry(uint32_t handle, ArgumentList& arguments, int32_t index,
                     StatusRecord& status) {
    ReadNumberedVariable(handle, arguments, "action", index, status);
    if (status.IsError()) {
        return;
    }
    // Taken before id, flags and tdr are appended, while the action text is still the last value;
    // "1" and "+1" both give 1.
    const uint32_t action = CountOfLast(arguments);
    ReadNumberedVariable(handle, arguments, "id", index, status);
    ReadNumberedVariable(handle, arguments, "flags", index, status);
    ReadNumberedVariable(handle, arguments, "tdr", index, status);
    // The value is skipped when id, flags or tdr was absent.
    if (!status.IsError() && action == 1) {
        ReadNumberedVariable(handle, arguments, "value", index, status);
    }
}

}  // namespace

void AppendSessionArgument(IRequestContext* context, ArgumentList& arguments,
                           StatusRecord& status) {
    if (status.IsError()) {
        return;
    }
    try {
        if (context == nullptr) {
            // A null context ends the same way as a context that cannot convert the value.
            throw zil::exception::UnableToConvert();
        }
        const zil::WideString name(zil::ByteString("session"), "");
        int64_t value = 0;
        // Only an exception counts as failure here; the returned status is not looked at.
        context->GetInt64Value(name, value);
        // Signed decimal text, so a session value of -5 becomes "-5".
        const zil::ByteString text(zil::osdep::IntegerToString(value), "");
        arguments.push_back(text);
    } catch (const zil::exception::UnableToConvert&) {
        status.SetCode(kSessionUnobtainable);
    }
}

void CloseSession(IRequestContext* context, uint32_t handle, ArgumentList& arguments,
                  StatusRecord& status) {
    if (!StartSession(context, arguments, status)) {
        return;
    }
    ReadMethodNames(handle, arguments, status);
}

void InvokeMethod(IRequestContext* context, uint32_t handle, ArgumentList& arguments,
                  StatusRecord& status) {
    if (!StartSession(context, arguments, status)) {
        return;
    }
    ReadMethodNames(handle, arguments, status);
    static const char* const kNames[] = {"code", "returnErrClustCode", "tdr", "struct",
                                         "numberOfPointers"};
    for (const char* name : kNames) {
        ReadVariable(handle, arguments, name, status);
    }
    if (status.IsError()) {
        return;
    }
    // The count comes from numberOfPointers, the last value read; "3" reads value0, value1 and
    // value2, stopping at the first absent one.
    const uint32_t count = CountOfLast(arguments);
    for (uint32_t i = 0; i < count && !status.IsError(); ++i) {
        ReadNumberedVariable(handle, arguments, "value", static_cast<int32_t>(i), status);
    }
}

void AccessProperty(IRequestContext* context, uint32_t handle, ArgumentList& arguments,
                    StatusRecord& status) {
    if (!StartSession(context, arguments, status)) {
        return;
    }
    ReadVariable(handle, arguments, "ignoreErrors", status);
    ReadVariable(handle, arguments, "argc", status);
    // Taken before numberOfBatches is appended, because CountOfLast reads the last value; an
    // absent argc leaves the count 0.
    const uint32_t count = status.IsError() ? 0 : CountOfLast(arguments);
    // Read into the argument list only; its value bounds neither loop below.
    ReadVariable(handle, arguments, "numberOfBatches", status);
    if (count == 0 || status.IsError()) {
        return;
    }

    zil::ByteString previousPath;
    int32_t batch = 0;
    // Every batch entry is read before any action entry, and the argument list keeps that order.
    for (uint32_t i = 0; i < count && !status.IsError(); ++i) {
        ReadBatchEntry(handle, arguments, static_cast<int32_t>(i), previousPath, batch, status);
    }
    for (uint32_t i = 0; i < count && !status.IsError(); ++i) {
        ReadActionEntry(handle, arguments, static_cast<int32_t>(i), status);
    }
}

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
