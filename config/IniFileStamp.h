// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// What the store remembers of the file it read or wrote last, so that the change check sees
// every rewrite: the modification time to the nanosecond, the size and the file's identity
// (device and inode: replacing the file by a rename gives it a new inode). Fixed-width
// fields, so 32-bit targets compare the same values as 64-bit ones.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace qv_ini {

struct FileStamp {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    int64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;

    static FileStamp Of(const struct stat& info) {
        FileStamp stamp;
        stamp.seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
        stamp.nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
        stamp.size = static_cast<int64_t>(info.st_size);
        stamp.device = static_cast<uint64_t>(info.st_dev);
        stamp.inode = static_cast<uint64_t>(info.st_ino);
        return stamp;
    }
    bool operator==(const FileStamp& other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds && size == other.size &&
               device == other.device && inode == other.inode;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

}  // namespace qv_ini
