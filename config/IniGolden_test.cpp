// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Golden files: each testdata/<case>.ini is read with the case's parse flags; the store must
// look exactly like <case>.dump and be written byte for byte as <case>.out.
#include "config/IniTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

using namespace qv_ini_test;

namespace {

struct GoldenCase {
    const char* name;
    uint32_t parseFlags;
    uint32_t writeFlags;
};

// Writes through IniWriteFile (temporary-file flags) or IniWriteStream (others).
std::string Written(IniStore* store, uint32_t writeFlags, const TempDir& dir) {
    EXPECT_EQ(IniSetWriteOptions(store, -1, 0, writeFlags), 1);
    if (writeFlags & kIniWriteViaTemp) {
        std::string path = dir.File("written.ini");
        EXPECT_EQ(IniWriteFile(store, path.c_str()), 0);
        return ReadAll(path);
    }
    std::string path = dir.File("stream.ini");
    WriteAll(path, "old contents that must go away\n");
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(path.c_str(), "r+b"), &std::fclose);
    EXPECT_EQ(IniWriteStream(store, stream.get(), 0), 0);
    stream.reset();
    return ReadAll(path);
}

}  // namespace

TEST(IniGolden, FilesReadAndWriteAsExpected) {
    const GoldenCase cases[] = {
        {"basic", 0x12, 0x36},
        {"continuation", 0x12, 0x36},
        {"bom_crlf", 0x12, 0x37},
        {"colon", 0x0F, 0x08},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Store store = NewStore(c.parseFlags);
        std::string input = TestData(std::string(c.name) + ".ini");
        ASSERT_EQ(IniLoadFile(store.get(), input.c_str()), 0);
        EXPECT_EQ(Dump(store.get()), ReadAll(TestData(std::string(c.name) + ".dump")));
        std::string expected = ReadAll(TestData(std::string(c.name) + ".out"));
        EXPECT_EQ(Written(store.get(), c.writeFlags, dir), expected);
    }
}

TEST(IniGolden, GettersOnBasicFile) {
    Store store = NewStore();
    ASSERT_EQ(IniLoadFile(store.get(), TestData("basic.ini").c_str()), 0);
    const char* value = nullptr;
    // Names match trimmed and ignoring case; the merged key kept its first spelling.
    ASSERT_EQ(IniGetValue(store.get(), "  NET ", " HOST\t", &value), 1);
    EXPECT_STREQ(value, "beta");
    // (Which keys and sections the file gives is in basic.dump.)
    EXPECT_EQ(IniKeyLine(store.get(), "Net", "missing"), -1);
    EXPECT_EQ(IniSectionLine(store.get(), "missing"), -1);
    EXPECT_EQ(IniKeyCount(store.get(), "missing"), 0);
    EXPECT_EQ(IniKeyName(store.get(), "Net", 0, &value), 0);
    EXPECT_EQ(IniKeyName(store.get(), "Net", 7, &value), 0);
    EXPECT_EQ(IniSectionName(store.get(), 3, &value), 0);

    char small[4];
    EXPECT_EQ(IniGetString(store.get(), "Net", "Quoted", small, sizeof small), 1);
    EXPECT_STREQ(small, "a b");
    EXPECT_EQ(IniGetString(store.get(), "Net", "Semi", small, sizeof small), 1);
    EXPECT_STREQ(small, "x ;");  // size-1 bytes, terminated
    EXPECT_EQ(IniGetString(store.get(), "Net", "nope", small, sizeof small), 0);
    EXPECT_STREQ(small, "");  // emptied first
    char* copy = nullptr;
    ASSERT_EQ(IniGetStringDup(store.get(), "Other", "k", &copy), 1);
    EXPECT_STREQ(copy, "v");
    std::free(copy);
}

TEST(IniGolden, WideEncodingsAreRefusedAndLeaveTheStore) {
    Store store = NewStore();
    std::string basic = TestData("basic.ini");
    ASSERT_EQ(IniLoadFile(store.get(), basic.c_str()), 0);
    std::string before = Dump(store.get());
    for (const char* name : {"utf16le.ini", "utf16be.ini", "utf32le.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IniLoadFile(store.get(), TestData(name).c_str()), kIniWideEncoding);
        EXPECT_EQ(Dump(store.get()), before);
        EXPECT_EQ(IniFileChanged(store.get()), 0);  // still the path of basic.ini
    }
    EXPECT_EQ(IniLoadFile(store.get(), TestData("does-not-exist.ini").c_str()), kIniInvalid);
    EXPECT_EQ(IniLoadFile(store.get(), ""), kIniInvalid);
    EXPECT_EQ(Dump(store.get()), before);
    // A directory opens but cannot be read.
    EXPECT_EQ(IniLoadFile(store.get(), CONFIG_TESTDATA_DIR), kIniReadError);
    EXPECT_EQ(IniReadStream(store.get(), nullptr), kIniInvalid);
}

namespace {

// Each getter's answer as "rc value"; the value starts at 9, so a failure shows it untouched.
std::string Get(IniStore* s, char getter, const char* key) {
    int rc = 0;
    std::string value;
    if (getter == 'i') {
        int32_t i = 9;
        rc = IniGetInt(s, "N", key, &i);
        value = std::to_string(i);
    } else if (getter == 'u') {
        uint32_t u = 9;
        rc = IniGetUnsigned(s, "N", key, &u);
        value = std::to_string(u);
    } else if (getter == 'd') {
        double d = 9;
        rc = IniGetDouble(s, "N", key, &d);
        value = std::to_string(d);
    } else {
        bool b = true;
        rc = IniGetBool(s, "N", key, &b);
        value = b ? "true" : "false";
    }
    return std::to_string(rc) + " " + value;
}

}  // namespace

TEST(IniGolden, NumbersAtTheirLimits) {
    Store store = NewStore();
    ASSERT_EQ(IniLoadFile(store.get(), TestData("numbers.ini").c_str()), 0);
    const struct {
        char getter;  // i(nt), u(nsigned), d(ouble), b(ool)
        const char* keys;
        const char* answer;
    } rows[] = {
        {'i', "min", "1 -2147483648"},
        {'i', "max", "1 2147483647"},
        {'i', "plus", "1 7"},
        {'i', "neg", "1 -1"},
        {'i', "over umax uover spaced junk twosign half", "-5021 9"},
        {'i', "blank absent", "0 9"},
        {'u', "umax", "1 4294967295"},
        {'u', "plus", "1 7"},
        {'u', "uover neg min junk", "-5022 9"},
        {'u', "blank", "0 9"},
        {'d', "inf pinf", "1 inf"},
        {'d', "minf", "1 -inf"},
        {'d', "half", "1 0.500000"},
        {'d', "min dbljunk huge", "-5023 9.000000"},  // min: a trailing blank left over
        {'d', "blank", "0 9.000000"},
        {'b', "yes", "1 true"},
        {'b', "no", "1 false"},
        {'b', "maybe max", "-5024 true"},
    };
    for (const auto& row : rows) {
        std::istringstream keys(row.keys);
        for (std::string key; keys >> key;) {
            EXPECT_EQ(Get(store.get(), row.getter, key.c_str()), row.answer)
                << row.getter << " " << key;
        }
    }
    // Text getters give a blank value as found.
    char buffer[8];
    EXPECT_EQ(IniGetString(store.get(), "N", "blank", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "  ");
}

TEST(IniGolden, LinesOfAnyLengthAcrossChunks) {
    TempDir dir;
    std::string path = dir.File("long.ini");
    std::string longValue(100000, 'v');
    longValue[2083] = 'X';  // lands on a chunk boundary
    // The CR LF pair straddles a chunk boundary: the LF is byte 2084 of the file.
    std::string head = "[S]\r\na=";
    std::string pad(2084 - head.size() - 1, 'p');
    WriteAll(path, head + pad + "\r\nlong=" + longValue + "\n\nlast=1");
    Store store = NewStore();
    ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
    const char* value = nullptr;
    ASSERT_EQ(IniGetValue(store.get(), "S", "a", &value), 1);
    EXPECT_EQ(std::string(value), pad);
    ASSERT_EQ(IniGetValue(store.get(), "S", "long", &value), 1);
    EXPECT_EQ(std::string(value), longValue);
    EXPECT_EQ(IniKeyLine(store.get(), "S", "long"), 3);
    EXPECT_EQ(IniKeyLine(store.get(), "S", "last"), 5);
}
