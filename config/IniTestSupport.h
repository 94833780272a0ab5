// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Helpers shared by the config tests: a fresh temporary directory removed with its contents,
// whole-file reads and writes, a dump of a store as "[name] @line" / "key=value @line q", and
// memory exhaustion on demand (the test binary's operator new fails when told to).
#pragma once

#include "config/IniStore.h"

#include <memory>
#include <string>

namespace qv_ini_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct StoreDeleter {
    void operator()(IniStore* store) const { IniDestroy(store); }
};
using Store = std::unique_ptr<IniStore, StoreDeleter>;

Store NewStore(uint32_t parseFlags = kIniParseDoubleQuotes | kIniParseNoEffect);
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
std::string Dump(IniStore* store);
std::string TestData(const std::string& name);

// From now on, operator new succeeds count more times and then throws std::bad_alloc until
// called again; a negative count never fails. Single-threaded use only.
void FailAllocationsAfter(long count);

// Bytes of heap and mapped blocks malloc has handed out and not had back (0 where the
// allocator does not say: the sanitizers'). glibc's mallinfo2 where the C library has it
// (2.33 on), else its older mallinfo, whose counts are ints.
int64_t HeapInUse();

}  // namespace qv_ini_test
