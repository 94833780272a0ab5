// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The writers: modes and owners of replaced files, temporary names, failures that must leave
// the target alone, long values split into " LineNNNN" keys, streams and the change check.
#include "config/IniTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <vector>

using namespace qv_ini_test;

namespace {

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        ::closedir(d);
    }
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Sets the process umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

}  // namespace

TEST(IniWrite, ModesOwnersAndTemporaryNames) {
    TempDir dir;
    Umask mask(077);
    for (uint32_t flags : {0x36u, 0x22u, 0x20u}) {
        SCOPED_TRACE(flags);
        std::string path = dir.File("cfg" + std::to_string(flags) + ".ini");
        Store store = NewStore();
        IniSetWriteOptions(store.get(), -1, 0, flags);
        IniSetString(store.get(), "S", "k", "v1");
        // A new file is 0644 whatever the umask (the direct writer follows the umask).
        ASSERT_EQ(IniWriteFile(store.get(), path.c_str()), 0);
        EXPECT_EQ(ModeOf(path), flags & kIniWriteViaTemp ? 0644u : 0600u);
        EXPECT_EQ(ReadAll(path), "[S]\nk=\"v1\"\n\n");

        // An existing file keeps its mode, owner and group.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
        }
        IniSetString(store.get(), "S", "k", "v2");
        ASSERT_EQ(IniWriteFile(store.get(), path.c_str()), 0);
        EXPECT_EQ(ReadAll(path), "[S]\nk=\"v2\"\n\n");
        EXPECT_EQ(ModeOf(path), 0640u);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        if (root) {
            EXPECT_EQ(info.st_uid, 1234u);
            EXPECT_EQ(info.st_gid, 5678u);
        }
        EXPECT_EQ(IniFileChanged(store.get()), 0);
    }
    // No temporary file is left behind.
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"cfg32.ini", "cfg34.ini", "cfg54.ini"}));

    // The "TMP" name: the extension replaced, or ".TMP" appended; a stale one is overwritten.
    Store store = NewStore();
    IniSetWriteOptions(store.get(), -1, 0, 0x02);
    IniSetString(store.get(), "S", "k", "v");
    WriteAll(dir.File("noext.TMP"), "stale");
    ASSERT_EQ(IniWriteFile(store.get(), dir.File("noext").c_str()), 0);
    ASSERT_EQ(IniWriteFile(store.get(), dir.File("x.TMP").c_str()), 0);
    EXPECT_EQ(Entries(dir.Path()).count("noext.TMP"), 0u);
    EXPECT_EQ(Entries(dir.Path()).count("x.TMP.TMP"), 0u);
    EXPECT_EQ(ReadAll(dir.File("x.TMP")), "[S]\nk=\"v\"\n\n");
}

TEST(IniWrite, FailuresLeaveTheTargetAlone) {
    TempDir dir;
    const std::string path = dir.File("keep.ini");
    WriteAll(path, "[Old]\nk=1\n");
    Store store = NewStore();
    ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
    IniStore* s = store.get();
    EXPECT_EQ(IniWriteFile(s, ""), kIniInvalid);
    EXPECT_EQ(IniWriteFile(s, nullptr), kIniInvalid);

    const std::string nowhere = dir.File("missing-dir/x.ini");
    for (uint32_t flags : {0x36u, 0x02u}) {
        IniSetWriteOptions(s, -1, 0, flags);
        EXPECT_EQ(IniWriteFile(s, nowhere.c_str()), kIniCannotReplace);
    }
    IniSetWriteOptions(s, -1, 0, 0x00);
    EXPECT_EQ(IniWriteFile(s, nowhere.c_str()), kIniCannotCreate);
    // A directory as target cannot be opened for update.
    IniSetWriteOptions(s, -1, 0, 0x36);
    EXPECT_EQ(IniWriteFile(s, dir.Path().c_str()), kIniCannotReplace);

    // A value that cannot be split fails before any file is touched, with or without a
    // temporary file.
    IniSetValue(s, "Old", "AVeryLongKeyName", "some value", 0);
    for (uint32_t flags : {0x36u, 0x00u}) {
        IniSetWriteOptions(s, 20, 0, flags);
        EXPECT_EQ(IniWriteFile(s, path.c_str()), kIniCannotSplit);
        EXPECT_EQ(ReadAll(path), "[Old]\nk=1\n");
    }
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"keep.ini"});
    EXPECT_EQ(IniSetWriteOptions(s, 80, 128, 0), kIniNotInt);
    EXPECT_EQ(IniSetWriteOptions(s, 80, -1, 0), kIniNotInt);
}

TEST(IniWrite, LongValuesSplitIntoContinuationKeys) {
    TempDir dir;
    const std::string path = dir.File("long.ini");
    const std::string list = "alpha,beta,gamma,delta,epsilon,zeta,eta,theta";
    const std::string words = "aaaa bbbb cccc dddd eeee ffff";
    Store store = NewStore();
    IniStore* s = store.get();
    IniSetValue(s, "L", "List", list.c_str(), 0);
    IniSetString(s, "Q", "List", list.c_str());
    IniSetValue(s, "W", "W", words.c_str(), 0);
    IniSetWriteOptions(s, 40, ',', 0);
    ASSERT_EQ(IniWriteFile(s, path.c_str()), 0);
    std::string expected =
        "[L]\nList Line0001=alpha,beta,gamma,delta,\nList Line0002=epsilon,zeta,eta,theta\n\n"
        "[Q]\nList Line0001=\"alpha,beta,gamma,\"\nList Line0002=\"delta,epsilon,zeta,\"\n"
        "List Line0003=\"eta,theta\"\n\n"
        "[W]\nW=aaaa bbbb cccc dddd eeee ffff\n\n";
    EXPECT_EQ(ReadAll(path), expected);

    // Split at blanks, an unquoted piece would lose its edge blanks when read back.
    IniSetWriteOptions(s, 30, ' ', 0);
    IniDeleteSection(s, "Q");
    ASSERT_EQ(IniWriteFile(s, path.c_str()), 0);
    EXPECT_NE(ReadAll(path).find("W Line0001=aaaa bbbb ccc\nW Line0002=c dddd eeee ffff\n"),
              std::string::npos);
}

// Random long values of words, blanks, commas and quotes: a positive allowance always splits
// (runs of blanks longer than a piece go into quoted pieces), and every value reads back.
TEST(IniWrite, PositiveAllowanceAlwaysSplits) {
    TempDir dir;
    const std::string path = dir.File("random.ini");
    struct Options {
        int32_t maxLineLength;
        int breakCharacter;
        uint32_t parseFlags;
    } const rows[] = {{24, ',', 0x02}, {24, ' ', 0x02}, {21, ' ', 0x06}, {40, 0, 0x04}};
    std::mt19937 random(7);
    for (const Options& row : rows) {
        Store store = NewStore(row.parseFlags);
        std::vector<std::string> values;
        for (int i = 0; i < 500; ++i) {
            std::string value = "a";
            for (size_t n = random() % 80; n > 0; --n) {
                value += "ab  ,\"'"[random() % 7];
            }
            ASSERT_EQ(
                IniSetValue(store.get(), "S", ("k" + std::to_string(i)).c_str(), value.c_str(), 0),
                1);
            const char* stored = nullptr;
            IniGetValue(store.get(), "S", ("k" + std::to_string(i)).c_str(), &stored);
            values.push_back(stored);
        }
        IniSetWriteOptions(store.get(), row.maxLineLength, row.breakCharacter, 0);
        ASSERT_EQ(IniWriteFile(store.get(), path.c_str()), 0) << row.maxLineLength;
        Store reread = NewStore(row.parseFlags);
        ASSERT_EQ(IniLoadFile(reread.get(), path.c_str()), 0);
        for (int i = 0; i < 500; ++i) {
            const char* value = nullptr;
            ASSERT_EQ(IniGetValue(reread.get(), "S", ("k" + std::to_string(i)).c_str(), &value), 1);
            EXPECT_EQ(value, values[static_cast<size_t>(i)]) << row.maxLineLength << " k" << i;
        }
    }
}

TEST(IniWrite, StreamsAndChangeCheck) {
    TempDir dir;
    const std::string path = dir.File("s.ini");
    Store store = NewStore();
    IniStore* s = store.get();
    EXPECT_EQ(IniFileChanged(s), kIniNoPath);
    IniSetValue(s, "S", "k", "v", 0);
    IniSetWriteOptions(s, -1, 0, 0x02);
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(path.c_str(), "w+b"), &std::fclose);
    ASSERT_TRUE(stream);
    EXPECT_EQ(IniWriteStream(s, stream.get(), 0), kIniStreamMisuse);
    EXPECT_EQ(IniWriteStream(s, nullptr, 0), kIniInvalid);
    IniSetWriteOptions(s, -1, 0, 0x01);
    EXPECT_EQ(IniWriteStream(s, stream.get(), 0), 0);
    EXPECT_EQ(IniWriteStream(s, stream.get(), 1), 0);
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF[S]\nk=v\n\n\xEF\xBB\xBF[S]\nk=v\n\n");
    EXPECT_EQ(IniWriteStream(s, stream.get(), 0), 0);
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF[S]\nk=v\n\n");
    stream.reset();
    std::unique_ptr<FILE, int (*)(FILE*)> readOnly(std::fopen(path.c_str(), "rb"), &std::fclose);
    int rc = IniWriteStream(s, readOnly.get(), 0);
    EXPECT_TRUE(rc == kIniCannotReplace || rc == kIniStreamMisuse) << rc;

    // Reading a stream (here a pipe, which cannot seek) keeps what follows a BOM.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen("printf '\\357\\273\\277[P]\\nk=1\\n'", "r"),
                                               &::pclose);
    ASSERT_TRUE(pipe);
    ASSERT_EQ(IniReadStream(s, pipe.get()), 0);
    EXPECT_EQ(IniKeyExists(s, "P", "k"), 1);
    EXPECT_EQ(IniFileChanged(s), kIniNoPath);  // a stream has no path

    ASSERT_EQ(IniLoadFile(s, path.c_str()), 0);
    EXPECT_EQ(IniFileChanged(s), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    struct timespec times[2] = {{info.st_mtime + 5, 0}, {info.st_mtime + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(IniFileChanged(s), 1);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(IniFileChanged(s), kIniInvalid);
}

namespace {

// Every section, and for each key of it its name, its value and what a lookup by its name
// gives, in order.
std::string Lookups(IniStore* store) {
    std::string out;
    for (int s = 1; s <= IniSectionCount(store); ++s) {
        const char* section = nullptr;
        IniSectionName(store, s, &section);
        const std::string name = section;
        out += "[" + name + "]\n";
        for (int k = 1; k <= IniKeyCount(store, name.c_str()); ++k) {
            const char* key = nullptr;
            const char* value = nullptr;
            const char* found = nullptr;
            IniKeyName(store, name.c_str(), k, &key);
            IniKeyValue(store, name.c_str(), k, &value);
            IniGetValue(store, name.c_str(), key, &found);
            out += std::string(key) + "=" + value + " -> " + found + "\n";
        }
    }
    return out;
}

}  // namespace

// Save then reload (same parse flags) gives the same sections, keys and lookups, for stores
// read from a file and changed by the setters (cases found by the INI round-trip fuzz target,
// fuzz/ini_roundtrip_fuzz.cpp, among them).
TEST(IniWrite, SaveThenReloadGivesTheSameLookups) {
    TempDir dir;
    const std::string path = dir.File("same.ini");
    const std::string filler = [] {
        std::string text;
        for (int i = 0; i < 20; ++i) {
            text += "f" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        }
        return text;
    }();
    auto set = [](const char* section, const char* key, const char* value) {
        return [=](IniStore* s) { IniSetValue(s, section, key, value, 0); };
    };
    struct Case {
        const char* what;
        uint32_t parseFlags;
        int32_t maxLineLength;
        std::string file;
        std::function<void(IniStore*)> change;
        std::string lookups = "";  // what the store answers before saving, when given
    } const cases[] = {
        {"(null) first, keys before a header dropped", 0x12, -1, "", set("(null)", "k", "v")},
        {"(null) first, colon flags", 0x1A, -1, "", set("(null)", "k", "v")},
        {"two Path keys after joining: the first answers", 0x12, -1,
         "[S]\nPath=old\nPath Line0001=/usr\nPath Line0002=/local\n", set("S", "Other", "1"),
         "[S]\nPath=old -> old\nPath=/usr/local -> old\nOther=1 -> 1\n"},
        {"continuations of one name in a large section", 0x12, 20,
         "[S]\n" + filler + "P=old\nP Line0001=a\nP  Line0001=b c\np\tLine0001=d\n", nullptr},
        {"joined pieces with edge blanks", 0x12, -1, "[S]\nk Line0001=a\nk Line0002=\" b \"\n",
         nullptr},
        {"empty value", 0x12, -1, "", set("S", "empty", "")},
        {"quotes the reader keeps", 0x00, -1, "",
         [](IniStore* s) { IniSetString(s, "S", "q", "v"); }},
        // No unquoted piece may begin and end with one quote character, or reading strips
        // them: cut at 7 bytes these would be the first or the last piece.
        {"quoted first piece", 0x06, 20, "", set("S", "k", "\"alpha\"1234567abcdefg")},
        {"quoted last piece", 0x06, 20, "", set("S", "k", "1234567abcdefg'xyz'")},
        // A whole value enclosed in a quote the reader strips gets one more pair of it.
        {"enclosed values", 0x06, -1, "[S]\nsi Line0001=\"aq\nsi Line0002=f\"\n",
         [](IniStore* s) {
             IniSetValue(s, "S", "single", "'x'", 0);
             IniSetValue(s, "S", "double", "\"y\"", 0);
         },
         "[S]\nsi=\"aqf\" -> \"aqf\"\nsingle='x' -> 'x'\ndouble=\"y\" -> \"y\"\n"},
        {"enclosed in a quote the reader keeps", 0x02, -1, "", set("S", "single", "'x'")},
        // Blanks before " Line" join under the trimmed base name.
        {"blanks before Line", 0x12, -1, "[S]\nPath  Line0001=/usr\nPath\t Line0002=/local\n",
         nullptr, "[S]\nPath=/usr/local -> /usr/local\n"},
        // A key beginning with the bytes of a byte order mark, first in the file.
        {"FF FE key", 0x08, -1, "", set("(null)", "\xFF\xFEkey", "v")},
        {"FE FF key", 0x08, -1, "", set("(null)", "\xFE\xFFkey", "v")},
        {"EF BB BF key", 0x08, -1, "", set("(null)", "\xEF\xBB\xBFkey", "v")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path, c.file);
        Store store = NewStore(c.parseFlags);
        ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
        if (c.change) {
            c.change(store.get());
        }
        const std::string before = Lookups(store.get());
        if (!c.lookups.empty()) {
            EXPECT_EQ(before, c.lookups);
        }
        IniSetWriteOptions(store.get(), c.maxLineLength, 0, 0x06);
        ASSERT_EQ(IniWriteFile(store.get(), path.c_str()), 0) << before;
        Store reread = NewStore(c.parseFlags);
        ASSERT_EQ(IniLoadFile(reread.get(), path.c_str()), 0);
        EXPECT_EQ(Lookups(reread.get()), before) << ReadAll(path);
    }

    // Names the reader would not give back are refused.
    Store store = NewStore(0x1A);
    for (const char* key : {"Motd Line1", "Motd Line0002", "a:b"}) {
        EXPECT_EQ(IniSetValue(store.get(), "S", key, "x", 0), kIniBadName) << key;
    }
    EXPECT_EQ(IniSetValue(store.get(), "S", "Command Line", "x", 0), 1);
    Store keepsQuotes = NewStore(0x00);
    EXPECT_EQ(IniSetValue(keepsQuotes.get(), "S", "k", " ", 0), kIniBadName);
}
