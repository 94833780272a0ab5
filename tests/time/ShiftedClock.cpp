// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tests/time/ShiftedClock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

namespace qv {
namespace timetest {

namespace {

// An unset variable reads as an empty string, so the checks below treat unset and empty alike.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Reads a leading signed number such as "+31536000" or "-5"; a missing file or text that is not a
// number throws EINVAL, so Step never builds a new offset on a bad read.
int64_t ReadOffset(const std::string& path) {
    std::ifstream in(path);
    long long offset = 0;
    if (!(in >> offset)) {
        throw std::system_error(EINVAL, std::generic_category(), "offset in " + path);
    }
    return offset;
}

}  // namespace

std::string ShiftedClock::Check() {
    if (Variable("QV_TEST_CLOCK_FILE").empty() || Variable("QV_TEST_SHIFTED_TO").empty()) {
        return "not run with a shifted clock (tests/time/run_shifted.sh)";
    }
    // A wall clock that cannot be read at all is what a 32-bit time_t gives after 2038:
    // the checks of the code under test report that themselves.
    timeval now{};
    // Only a successful reading that lies before the shifted date is refused; for example, with
    // QV_TEST_SHIFTED_TO at 2200000000, a reading of 1700000000 returns the message.
    if (gettimeofday(&now, nullptr) == 0 && int64_t(now.tv_sec) < ShiftedTo()) {
        return "the wall clock reads " + std::to_string(int64_t(now.tv_sec)) +
               ", before the shifted date " + std::to_string(ShiftedTo()) +
               " (the clock library was not loaded)";
    }
    // An empty result is what every test asserts before it uses the shifted clock.
    return std::string();
}

int64_t ShiftedClock::ShiftedTo() {
    // Base 10 and no check of the rest of the text; a value that is not a number gives 0.
    return std::strtoll(Variable("QV_TEST_SHIFTED_TO").c_str(), nullptr, 10);
}

void ShiftedClock::Step(int64_t seconds) {
    const std::string file = Variable("QV_TEST_CLOCK_FILE");
    // The step is added to the offset in force; for example, an offset of +100000 and a step of
    // 31536000 give +31636000.
    const int64_t offset = ReadOffset(file) + seconds;
    // The new text goes to a sibling file in the same directory, so the rename below stays on one
    // file system.
    const std::string next = file + ".next";
    {
        std::ofstream out(next, std::ios::trunc);
        // Zero and positive offsets get a "+" sign, so 0 is written as "+0".
        out << (offset < 0 ? "" : "+") << offset << '\n';
        // The flush is checked here because the stream is closed only at the end of this block,
        // before the rename.
        if (!out.flush()) {
            throw std::system_error(errno, std::generic_category(), "write " + next);
        }
    }
    if (std::rename(next.c_str(), file.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "rename to " + file);
    }
}

// Both the access time and the modification time get the same seconds and nanoseconds.
void ShiftedClock::SetFileTime(const std::string& path, int64_t seconds, int64_t nanoseconds) {
    int rc;
    // sizeof(time_t) is fixed at compile time, so only one branch ever runs in a given build.
    if (sizeof(time_t) >= 8) {
        const timespec times[2] = {{time_t(seconds), long(nanoseconds)},
                                   {time_t(seconds), long(nanoseconds)}};
        rc = utimensat(AT_FDCWD, path.c_str(), times, 0);
    } else {
#ifdef SYS_utimensat_time64
        // The kernel's 64-bit call: a 32-bit time_t cannot name the date.
        const int64_t times[4] = {seconds, nanoseconds, seconds, nanoseconds};
        rc = int(syscall(SYS_utimensat_time64, AT_FDCWD, path.c_str(), times, 0));
#else
        // Without the 64-bit call the date cannot be set, so ENOSYS is reported through the throw
        // below.
        rc = -1;
        errno = ENOSYS;
#endif
    }
    if (rc != 0) {
        throw std::system_error(errno, std::generic_category(), "utimensat " + path);
    }
}

}  // namespace timetest
}  // namespace qv
