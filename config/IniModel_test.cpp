// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The model behind the store: repeated names merged while reading sections of any size, the
// name indexes after removals and renames, and the name and value pointers the getters hand
// out while the lists around them change.
#include "config/IniTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace qv_ini_test;

TEST(IniModel, RepeatedNamesMergeIntoTheFirstInSectionsOfAnySize) {
    // A section read in two parts, the second under another spelling, whose keys come again in
    // another case: the first key of a name keeps its spelling and place and takes the value,
    // line and quote of the last one, in a scanned section (few keys) as in an indexed one.
    TempDir dir;
    const std::string path = dir.File("repeated.ini");
    for (const int count : {5, 40}) {
        std::string text = "[Big]\n";
        for (int i = 0; i < count; ++i) {
            text += "key_" + std::to_string(i) + "=a" + std::to_string(i) + "\n";
        }
        text += "[Other]\nx=1\n[ bIG ]\n";
        std::string keys;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            if (i % 2 == 0) {
                text += "KEY_" + n + " = \"b" + n + "\"\n";
            }
            const int line = i % 2 ? i + 2 : count + 5 + i / 2;
            keys += "key_" + n + "=" + (i % 2 ? "a" : "b") + n + " @" + std::to_string(line) +
                    (i % 2 ? "\n" : " q\"\n");
        }
        const int last = count + 5 + (count + 1) / 2;
        text += "new=n\n";
        const std::string expected = "[Big] @" + std::to_string(count + 4) + "\n" + keys +
                                     "new=n @" + std::to_string(last) + "\n" + "[Other] @" +
                                     std::to_string(count + 2) + "\nx=1 @" +
                                     std::to_string(count + 3) + "\n";
        WriteAll(path, text);
        Store store = NewStore();
        ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
        EXPECT_EQ(Dump(store.get()), expected) << count << " keys";
        // Reading again into the same store gives the same.
        ASSERT_EQ(IniLoadFile(store.get(), path.c_str()), 0);
        EXPECT_EQ(Dump(store.get()), expected) << count << " keys, re-read";
    }
}

TEST(IniModel, IndexFollowsRemovalsAndRenamedDuplicates) {
    Store store = NewStore();
    IniStore* s = store.get();
    for (int i = 0; i < 40; ++i) {
        const std::string section = "S" + std::to_string(i);
        ASSERT_EQ(IniSetInt(s, section.c_str(), "n", i), 1);
    }
    // Two sections named S5 now. The renamed one is current and answers first; once another
    // section is current the earlier one in order answers, and the later one once it is gone.
    ASSERT_EQ(IniRenameSection(s, "S30", "s5"), 1);
    int32_t v = -1;
    EXPECT_EQ(IniGetInt(s, "S5", "n", &v), 1);
    EXPECT_EQ(v, 30);
    ASSERT_EQ(IniSectionExists(s, "S1"), 1);
    EXPECT_EQ(IniGetInt(s, "S5", "n", &v), 1);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(IniDeleteSection(s, "S5"), 1);
    EXPECT_EQ(IniGetInt(s, "S5", "n", &v), 1);
    EXPECT_EQ(v, 30);
    // Every section after the removed ones is still found by name, at its new position.
    ASSERT_EQ(IniDeleteSection(s, "S0"), 1);
    EXPECT_EQ(IniSectionCount(s), 38);
    for (int i = 1; i < 40; ++i) {
        const std::string section = "S" + std::to_string(i);
        if (i == 5 || i == 30) {
            continue;
        }
        ASSERT_EQ(IniGetInt(s, section.c_str(), "n", &v), 1) << section;
        EXPECT_EQ(v, i);
    }
    const char* name = nullptr;
    ASSERT_EQ(IniSectionName(s, 29, &name), 1);
    EXPECT_STREQ(name, "s5");

    // Keys of a large section: removing keys moves the positions of the later ones down.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(IniSetInt(s, "Big", ("k" + std::to_string(i)).c_str(), i), 1);
    }
    for (int i = 0; i < 100; i += 3) {
        ASSERT_EQ(IniDeleteKey(s, "Big", ("k" + std::to_string(i)).c_str()), 1);
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(IniGetInt(s, "Big", ("K" + std::to_string(i)).c_str(), &v), i % 3 ? 1 : 0);
        if (i % 3) {
            EXPECT_EQ(v, i);
        }
    }
    ASSERT_EQ(IniKeyName(s, "Big", 1, &name), 1);
    EXPECT_STREQ(name, "k1");
    ASSERT_EQ(IniSetInt(s, "Big", "k0", 0), 1);  // appended at the end
    ASSERT_EQ(IniKeyName(s, "Big", IniKeyCount(s, "Big"), &name), 1);
    EXPECT_STREQ(name, "k0");
}

TEST(IniModel, PointersStayValidAndMemoryBoundedWhileKeysChange) {
    // Name and value pointers from the getters stay where they were found while other keys of
    // the same section get longer and shorter values or go away, and while both lists grow.
    TempDir dir;
    const std::string path = dir.File("big.ini");
    std::string text = "[A]\n";
    for (int i = 0; i < 3000; ++i) {
        text += "key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
    }
    WriteAll(path, text);
    Store store = NewStore();
    IniStore* s = store.get();
    ASSERT_EQ(IniLoadFile(s, path.c_str()), 0);
    std::vector<std::pair<const char*, const char*>> held(300);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(IniKeyName(s, "A", 10 * i + 1, &held[i].first), 1);
        ASSERT_EQ(IniKeyValue(s, "A", 10 * i + 1, &held[i].second), 1);
    }
    const char* section = nullptr;
    ASSERT_EQ(IniSectionName(s, 1, &section), 1);

    auto changed = [](int i) { return std::string(i % 2 ? 40 : 1, 'x') + std::to_string(i); };
    for (int i = 1; i < 3000; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (i % 10 == 0) {
            continue;
        }
        if (i % 3 == 0) {
            ASSERT_EQ(IniDeleteKey(s, "A", key.c_str()), 1);
        } else {
            ASSERT_EQ(IniSetValue(s, "A", key.c_str(), changed(i).c_str(), 0), 1);
        }
    }
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(IniSetInt(s, "A", ("new" + std::to_string(i)).c_str(), i), 1);
    }
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(IniSetInt(s, ("S" + std::to_string(i)).c_str(), "k", i), 1);
    }
    ASSERT_EQ(IniDeleteSection(s, "S0"), 1);

    int wrong = 0;
    for (int i = 0; i < 300; ++i) {
        wrong += held[i].first != "key" + std::to_string(10 * i) ? 1 : 0;
        wrong += held[i].second != "value number " + std::to_string(10 * i) ? 1 : 0;
    }
    for (int i = 1; i < 3000; ++i) {
        const char* value = nullptr;
        const int found = IniGetValue(s, "A", ("KEY" + std::to_string(i)).c_str(), &value);
        wrong += found != (i % 3 || i % 10 == 0 ? 1 : 0) ? 1 : 0;
        wrong += found && i % 10 && value != changed(i) ? 1 : 0;
        int32_t added = -1;
        wrong += IniGetInt(s, "A", ("new" + std::to_string(i)).c_str(), &added) == 1 && added == i
                     ? 0
                     : 1;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_STREQ(section, "A");
    EXPECT_EQ(IniKeyCount(s, "A"), 3000 + 3000 - 900);

    // A value changed over and over, and the file read again and again, take no more memory
    // than the store holds at the end (malloc's count; the sanitizers' allocators report none).
    const int64_t before = HeapInUse();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(
            IniSetValue(s, "A", "key1", (std::string(1000, 'v') + std::to_string(i)).c_str(), 0),
            1);
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(IniLoadFile(s, path.c_str()), 0);
    }
    EXPECT_LT(HeapInUse() - before, 100000);
}

TEST(IniModel, ReadsThatRunOutOfMemoryLeaveLookupsThatAgreeWithTheLists) {
    // A read that runs out of memory gives -12 and leaves what it read so far, also when that
    // happens between two joins of continuation keys in an indexed section: every key is
    // found by its name.
    TempDir dir;
    const std::string path = dir.File("joins.ini");
    std::string text = "[S]\nA Line0001=a\nA Line0002=b\n";
    for (int i = 0; i < 30; ++i) {
        text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    text += "B Line0001=" + std::string(100, 'x') + "\nB Line0002=" + std::string(100, 'y') +
            "\nlast=1\n";
    WriteAll(path, text);
    for (long allowed = 0;; ++allowed) {
        Store store = NewStore();
        IniStore* s = store.get();
        FailAllocationsAfter(allowed);
        const int rc = IniLoadFile(s, path.c_str());
        FailAllocationsAfter(-1);
        ASSERT_TRUE(rc == 0 || rc == kIniNoMemory) << rc;
        int wrong = 0;
        for (int k = 1; k <= IniKeyCount(s, "S"); ++k) {
            const char* name = nullptr;
            const char* value = nullptr;
            const char* found = nullptr;
            IniKeyName(s, "S", k, &name);
            IniKeyValue(s, "S", k, &value);
            wrong += IniGetValue(s, "S", name, &found) == 1 && found == value ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0) << "allowed " << allowed;
        if (rc == 0) {
            EXPECT_EQ(IniKeyCount(s, "S"), 33);
            break;
        }
    }
}
