// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "config/IniTestSupport.h"

#include "config/IniModel.h"

#include <dlfcn.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Allocation limit shared by every new below: -1 means no limit, a positive value counts down the
// allocations still allowed, and 0 makes each further allocation throw.
long g_allocationsLeft = -1;

// Checks the limit before calling malloc, so a refused allocation never reaches the heap. A failed
// malloc throws as well, so callers see one kind of failure.
void* Allocate(std::size_t size) {
    if (g_allocationsLeft == 0) {
        throw std::bad_alloc();
    }
    if (g_allocationsLeft > 0) {
        --g_allocationsLeft;
    }
    // A zero-byte request still gets one byte, because malloc(0) may return null, which would be
    // taken for a failure.
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

// Every plain form of new and delete, so that blocks are made and freed by one allocator (the
// sanitizers check the pairing).
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow form goes through the same limit and turns the thrown bad_alloc into null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// Every form of new takes its block from malloc, so each delete form frees it with free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace qv_ini_test {

// With count 2, two more allocations succeed and the third and all later ones throw until the
// limit is set again; -1 lifts it.
void FailAllocationsAfter(long count) { g_allocationsLeft = count; }

// mkdtemp needs a writable buffer ending in "XXXXXX" and ending with a NUL. TMPDIR is used when
// set and not empty, else /tmp. Failure throws, so a constructed TempDir always has a real
// directory.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/config_test.XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = buffer.data();
}

// FTW_DEPTH visits a directory's entries before the directory itself, so remove finds it empty.
// FTW_PHYS removes symbolic links without following them. A nonzero result from remove stops the
// walk.
TempDir::~TempDir() {
    ::nftw(
        m_path.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Parse flags are set only when IniCreate gave a store. When memory is short the Store comes back
// empty, and the caller must check it.
Store NewStore(uint32_t parseFlags) {
    Store store(IniCreate());
    if (store) {
        IniSetParseFlags(store.get(), parseFlags);
    }
    return store;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Section and key positions start at 1 in the getters but at 0 in the model, hence the minus one.
// Each key becomes "name=value @line", followed by " q" and the quote character when one is
// remembered.
std::string Dump(IniStore* store) {
    std::string out;
    for (int s = 1; s <= IniSectionCount(store); ++s) {
        const char* section = nullptr;
        IniSectionName(store, s, &section);
        std::string name = section;
        out += "[" + name + "] @" + std::to_string(IniSectionLine(store, name.c_str())) + "\n";
        for (int k = 1; k <= IniKeyCount(store, name.c_str()); ++k) {
            const char* key = nullptr;
            const char* value = nullptr;
            IniKeyName(store, name.c_str(), k, &key);
            IniKeyValue(store, name.c_str(), k, &value);
            out += std::string(key) + "=" + value + " @" +
                   std::to_string(IniKeyLine(store, name.c_str(), key));
            // The quote character has no getter; it is read from the model.
            int quote = store->sections[static_cast<size_t>(s) - 1]
                            ->keys[static_cast<size_t>(k) - 1]
                            ->quote;
            if (quote) {
                out += std::string(" q") + static_cast<char>(quote);
            }
            out += "\n";
        }
    }
    return out;
}

std::string TestData(const std::string& name) {
    return std::string(CONFIG_TESTDATA_DIR) + "/" + name;
}

// Returns the bytes in use: uordblks plus hblkhd. It returns 0 when the C library has neither
// function.
int64_t HeapInUse() {
    // Looked up at run time, so that one source builds against either C library.
    struct Counts2 {
        size_t arena, ordblks, smblks, hblks, hblkhd, usmblks, fsmblks, uordblks, fordblks,
            keepcost;
    };
    struct Counts {
        int arena, ordblks, smblks, hblks, hblkhd, usmblks, fsmblks, uordblks, fordblks, keepcost;
    };
    // mallinfo2 has size_t fields and is tried first. The older mallinfo has int fields, which are
    // read as unsigned before adding.
    if (void* found = dlsym(RTLD_DEFAULT, "mallinfo2")) {
        const Counts2 counts = reinterpret_cast<Counts2 (*)()>(found)();
        return static_cast<int64_t>(counts.uordblks + counts.hblkhd);
    }
    if (void* found = dlsym(RTLD_DEFAULT, "mallinfo")) {
        const Counts counts = reinterpret_cast<Counts (*)()>(found)();
        return static_cast<int64_t>(static_cast<unsigned>(counts.uordblks)) +
               static_cast<unsigned>(counts.hblkhd);
    }
    return 0;
}

}  // namespace qv_ini_test
