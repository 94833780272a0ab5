// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// A programmable stand-in for the host runtime's three C functions, linked into the
// plug-in's unit tests instead of libws_runtime.so.13. Each request handle has its own
// variables and records every call made for it. Open and Get may be used from several
// threads; one request's record is used by the thread serving it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv::variable::remoteconfig::testing {

struct FakeRequest {
    struct Read {
        std::string name;
        bool nullBuffer;
        uint32_t sizeOnEntry;
    };
    std::map<std::string, std::string> variables;
    // What a variable becomes right after the first (null-buffer) call for it: another
    // value, or absent when no value is given (the host closed the request meanwhile).
    std::map<std::string, std::vector<std::string>> changeAfterSizing;
    std::vector<Read> reads;
    std::vector<int32_t> statusCalls;  // every SetHTTPResponseCode, in order
    std::vector<std::string> writes;   // every WriteOutput, in order

    // The names asked for with the first (null-buffer) call, in order.
    std::vector<std::string> NamesAsked() const {
        std::vector<std::string> names;
        for (const Read& read : reads) {
            if (read.nullBuffer) {
                names.push_back(read.name);
            }
        }
        return names;
    }
};

struct FakeRuntime {
    // A fresh record for `handle` with the given variables.
    static FakeRequest& Open(uint32_t handle, std::map<std::string, std::string> variables = {});
    static FakeRequest& Get(uint32_t handle);
};

}  // namespace qv::variable::remoteconfig::testing
