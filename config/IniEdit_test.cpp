// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Setters, escapes, removal, renaming, and lookups in large sections (the name index).
#include "config/IniTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>

using namespace qv_ini_test;

namespace {

// Writes the store to out.ini in the temporary directory with the given write flags and returns
// the file's text; every call overwrites that one file, which EscapedValuesRoundTrip reloads
// afterwards.
std::string Serialized(IniStore* store, uint32_t writeFlags, const TempDir& dir) {
    IniSetWriteOptions(store, -1, 0, writeFlags);
    std::string path = dir.File("out.ini");
    EXPECT_EQ(IniWriteFile(store, path.c_str()), 0);
    return ReadAll(path);
}

}  // namespace

TEST(IniEdit, SettersFormatAndWrite) {
    TempDir dir;
    Store store = NewStore();
    IniStore* s = store.get();
    EXPECT_EQ(IniSetDouble(s, "Num", "half", 0.5), 1);
    EXPECT_EQ(IniSetInt(s, "Num", "min", INT32_MIN), 1);
    EXPECT_EQ(IniSetBool(s, "Num", "flag", true), 1);
    // Section and key names are trimmed and matched without regard to case, so the next line's
    // "text" and "NAME" reach this same key.
    EXPECT_EQ(IniSetString(s, " Text ", " name ", "  a b  "), 1);
    EXPECT_EQ(IniSetValue(s, "text", "NAME", "c", 0), 1);  // same key, new value and quote
    EXPECT_EQ(IniSetString(s, "Text", "other", "x"), 1);
    // Setters quote strings, write doubles in exponent form and bools as True, while IniSetValue
    // with 0 stores its text as given; with these flags each section ends with a blank line.
    EXPECT_EQ(Serialized(s, 0x06, dir),
              "[Num]\nhalf=5.00000000000000e-01\nmin=-2147483648\nflag=True\n\n"
              "[Text]\nname=c\nother=\"x\"\n\n");

    // Refused names and values change nothing.
    for (const auto& [section, key, value] :
         {std::tuple<const char*, const char*, const char*>{"", "k", "v"},
          {"S", "  ", "v"},
          {"S", "k", "line\ninjected=1"},
          {"S]x", "k", "v"},
          {"S", "a=b", "v"},
          {"S", "[k", "v"},
          {nullptr, "k", "v"}}) {
        // Each row is refused with kIniBadName: an empty or blank name, a newline in the value,
        // ']' in a section, '=' or a leading '[' in a key, or a null section.
        EXPECT_EQ(IniSetString(s, section, key, value), kIniBadName) << key << " " << value;
    }
    // None of the refused calls made section S, so only Num and Text remain.
    EXPECT_EQ(IniSectionExists(s, "S"), 0);
    EXPECT_EQ(IniSectionCount(s), 2);

    double d = 0;
    ASSERT_EQ(IniGetDouble(s, "Num", "half", &d), 1);
    EXPECT_EQ(d, 0.5);
    bool b = false;
    // The True written earlier reads back as true through a differently cased section and key.
    ASSERT_EQ(IniGetBool(s, "num", "FLAG", &b), 1);
    EXPECT_TRUE(b);
}

TEST(IniEdit, EscapedValuesRoundTrip) {
    TempDir dir;
    Store store = NewStore();
    IniStore* s = store.get();
    const std::string original = "tab\there \"q\" back\\slash\nnl \x01 cr\r end";
    ASSERT_EQ(IniSetEscaped(s, "E", "k", original.c_str()), 1);
    std::string file = Serialized(s, 0x06, dir);
    // Tab, quote, backslash and newline get letter escapes, while the control bytes 0x01 and CR
    // become two-digit hex escapes.
    EXPECT_EQ(file, "[E]\nk=\"tab\\there \\\"q\\\" back\\\\slash\\nnl \\x01 cr\\x0d end\"\n\n");

    Store reread = NewStore();
    std::string path = dir.File("out.ini");
    // Reading the written file into a fresh store shows the encoding survives the disk as well as
    // memory.
    ASSERT_EQ(IniLoadFile(reread.get(), path.c_str()), 0);
    const char* text = nullptr;
    ASSERT_EQ(IniGetEscaped(reread.get(), "E", "k", &text), 1);
    EXPECT_EQ(std::string(text), original);

    // Loose escapes: unknown letters lose the backslash, "\x" needs two hex digits, a
    // closing lone backslash stays.
    IniSetValue(s, "E", "loose", R"(\q\x41\x4G\X41\x4"x\)", 0);
    // Traced: "\q" gives q, "\x41" gives A, "\x4G" gives x4G, "\X41" stays X41 because only
    // lowercase x is a hex escape, "\x4"" gives x4", and the final backslash stays.
    ASSERT_EQ(IniGetEscaped(s, "E", "loose", &text), 1);
    EXPECT_STREQ(text, "qAx4GX41x4\"x\\");
    char small[5];
    EXPECT_EQ(IniGetEscapedString(s, "E", "loose", small, sizeof small), 1);
    // A buffer of 5 takes four characters and the terminator.
    EXPECT_STREQ(small, "qAx4");
    // The buffer is emptied before the lookup, so a missing key also leaves "".
    EXPECT_EQ(IniGetEscapedString(s, "E", "absent", small, sizeof small), 0);
    EXPECT_STREQ(small, "");

    // The scratch buffer follows the size of each decoded text.
    for (size_t length : {10u, 3000u, 5u, 1300u, 200u}) {
        std::string value(length, 'z');
        value += "\\n";
        IniSetValue(s, "E", "sized", value.c_str(), 0);
        char* copy = nullptr;
        // The copy comes from malloc, so it is released with std::free.
        ASSERT_EQ(IniGetEscapedDup(s, "E", "sized", &copy), 1);
        EXPECT_EQ(std::string(copy), std::string(length, 'z') + "\n");
        std::free(copy);
    }
}

TEST(IniEdit, DeleteAndRename) {
    TempDir dir;
    Store store = NewStore();
    IniStore* s = store.get();
    IniSetValue(s, "A", "k1", "1", 0);
    IniSetValue(s, "A", "k2", "2", 0);
    IniSetValue(s, "B", "k", "b", 0);
    EXPECT_EQ(IniDeleteKey(s, "A", "K1"), 1);
    // Deleting the same key again finds nothing and gives 0, as does a missing section.
    EXPECT_EQ(IniDeleteKey(s, "A", "K1"), 0);
    EXPECT_EQ(IniDeleteKey(s, "missing", "k"), 0);
    EXPECT_EQ(IniKeyCount(s, "A"), 1);

    // The new name is trimmed to C, and the section's keys move with it.
    EXPECT_EQ(IniRenameSection(s, "a", "  C "), 1);
    EXPECT_EQ(IniSectionExists(s, "A"), 0);
    EXPECT_EQ(IniKeyExists(s, "c", "k2"), 1);
    EXPECT_EQ(IniRenameSection(s, "missing", "D"), 0);
    // A blank new name or one containing ']' is refused.
    EXPECT_EQ(IniRenameSection(s, "C", " "), kIniBadName);
    EXPECT_EQ(IniRenameSection(s, "C", "x]y"), kIniBadName);

    // Renaming onto an existing name is followed through in IniModel_test.cpp.
    EXPECT_EQ(IniRenameSection(s, "B", "C"), 1);
    // Delete succeeds twice before giving 0, so after the rename two sections answer to C and each
    // call removes one.
    EXPECT_EQ(IniDeleteSection(s, "C"), 1);
    EXPECT_EQ(IniDeleteSection(s, "C"), 1);
    EXPECT_EQ(IniDeleteSection(s, "C"), 0);
    EXPECT_EQ(IniSectionCount(s), 0);
    // A store with no sections serializes to an empty file.
    EXPECT_EQ(Serialized(s, 0x06, dir), "");
}

// Each change with every allocation failing in turn: the change gives -12 and leaves the store
// as it was (no empty section made for the key), until it succeeds.
TEST(IniEdit, ChangesThatRunOutOfMemoryLeaveTheStoreAsItWas) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    WriteAll(path, "[A]\nk=v\n");
    const std::string longValue(300, 'x');
    const std::function<int(IniStore*)> changes[] = {
        [](IniStore* s) { return IniSetString(s, "New", "key", "value"); },
        [](IniStore* s) { return IniSetEscaped(s, "New", "key", "a\tb"); },
        [](IniStore* s) { return IniSetValue(s, "A", "other", "value", 0); },
        [&](IniStore* s) { return IniSetValue(s, "A", "k", longValue.c_str(), 0); },
        [](IniStore* s) { return IniRenameSection(s, "A", "A long name beyond any inline text"); },
    };
    enum Kind { kEmpty, kLoaded, kMadeBySetter };
    for (size_t c = 0; c < std::size(changes); ++c) {
        for (const Kind kind : {kEmpty, kLoaded, kMadeBySetter}) {
            // Each run uses a fresh store and lets one more allocation through, until the change
            // stops reporting kIniNoMemory.
            for (long allowed = 0;; ++allowed) {
                Store store = NewStore();
                if (kind == kLoaded) {
                    ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
                } else if (kind == kMadeBySetter) {
                    ASSERT_EQ(IniSetValue(store.get(), "A", "k", "v", 0), 1);
                }
                const std::string before = Dump(store.get());
                FailAllocationsAfter(allowed);
                const int rc = changes[c](store.get());
                // Failures are switched off right after the change, before Dump and the next store
                // allocate.
                FailAllocationsAfter(-1);
                if (rc != kIniNoMemory) {
                    // On the empty store there is no section A to rename, so change 4 alone gives
                    // 0.
                    EXPECT_EQ(rc, kind == kEmpty && c == 4 ? 0 : 1) << "change " << c;
                    break;
                }
                // Every attempt that ran out of memory must leave the dump exactly as before.
                EXPECT_EQ(Dump(store.get()), before) << "change " << c << " allowed " << allowed;
            }
        }
    }
}
