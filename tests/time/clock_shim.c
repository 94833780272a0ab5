// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

/* Test helper for 32-bit ARM programs under qemu-arm, loaded with LD_PRELOAD: shows one
 * process a wall clock shifted by an offset, so that tests see a date after 2038 and steps of
 * the clock without touching the machine's clock. The offset is read at every call from the
 * file named by QV_TEST_CLOCK_FILE ("+N" or "-N" seconds, the notation libfaketime uses), so a
 * test moves the clock during a run by rewriting that file. CLOCK_MONOTONIC is never shifted.
 *
 * Both time ABIs of the 32-bit C library are covered:
 * - 64-bit time (_TIME_BITS=64): __clock_gettime64, __gettimeofday64 and __time64 answer the
 *   shifted time; __pthread_cond_timedwait64 and __pthread_cond_clockwait64 take a deadline
 *   on the wall clock back by the offset before the kernel sees it, as a deadline on the
 *   machine's real clock. A deadline is taken to be on the wall clock when it lies after
 *   2001-09-09 (10^9 s): the monotonic clock counts from boot and stays far below that. The
 *   offset in force when a wait starts applies to the whole wait.
 * - 32-bit time: clock_gettime, gettimeofday and time answer the shifted time as long as it
 *   fits in 32 bits, and otherwise fail with EOVERFLOW, as the C library does after
 *   2038-01-19. Their deadlines cannot name such a date and are left alone.
 * Stateless apart from the resolved functions of the C library; safe from any thread.
 * No time header is included: with _TIME_BITS=64 it would rename the 32-bit functions
 * defined here to their 64-bit variants. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

enum { kClockRealtime = 0, kClockRealtimeCoarse = 5 };

struct Timespec64 {
    int64_t tv_sec;
    int32_t tv_nsec;
    int32_t padding;
};
struct Timeval64 {
    int64_t tv_sec;
    int64_t tv_usec;
};
struct Timespec32 {
    int32_t tv_sec;
    int32_t tv_nsec;
};
struct Timeval32 {
    int32_t tv_sec;
    int32_t tv_usec;
};

typedef int (*ClockGettime64)(int, struct Timespec64*);
typedef int (*CondTimedwait64)(void*, void*, const struct Timespec64*);
typedef int (*CondClockwait64)(void*, void*, int, const struct Timespec64*);

static void* Next(const char* name) {
    void* function = dlsym(RTLD_NEXT, name);
    if (function == NULL) {
        abort(); /* not the C library this helper is written for */
    }
    return function;
}

static int RealClock(int clock, struct Timespec64* now) {
    static ClockGettime64 real;
    ClockGettime64 function = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (function == NULL) {
        function = (ClockGettime64)Next("__clock_gettime64");
        __atomic_store_n(&real, function, __ATOMIC_RELEASE);
    }
    return function(clock, now);
}

/* Seconds added to the wall clock; 0 when the file is missing or unreadable. */
static int64_t Offset(void) {
    const char* path = getenv("QV_TEST_CLOCK_FILE");
    if (path == NULL) {
        return 0;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[32];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) {
        return 0;
    }
    text[length] = '\0';
    return strtoll(text, NULL, 10);
}

static int IsWallClock(int clock) {
    return clock == kClockRealtime || clock == kClockRealtimeCoarse;
}

static int ShiftedClock(int clock, struct Timespec64* now) {
    const int rc = RealClock(clock, now);
    if (rc == 0 && IsWallClock(clock)) {
        now->tv_sec += Offset();
    }
    return rc;
}

static int Fits32(int64_t seconds) { return seconds >= INT32_MIN && seconds <= INT32_MAX; }

int __clock_gettime64(int clock, struct Timespec64* now) { return ShiftedClock(clock, now); }

int __gettimeofday64(struct Timeval64* now, void* zone) {
    (void)zone;
    struct Timespec64 exact;
    if (now == NULL) {
        return 0;
    }
    ShiftedClock(kClockRealtime, &exact);
    now->tv_sec = exact.tv_sec;
    now->tv_usec = exact.tv_nsec / 1000;
    return 0;
}

int64_t __time64(int64_t* result) {
    struct Timespec64 exact;
    ShiftedClock(kClockRealtime, &exact);
    if (result != NULL) {
        *result = exact.tv_sec;
    }
    return exact.tv_sec;
}

int clock_gettime(int clock, struct Timespec32* now) {
    struct Timespec64 exact;
    const int rc = ShiftedClock(clock, &exact);
    if (rc != 0) {
        return rc;
    }
    if (!Fits32(exact.tv_sec)) {
        errno = EOVERFLOW;
        return -1;
    }
    now->tv_sec = (int32_t)exact.tv_sec;
    now->tv_nsec = exact.tv_nsec;
    return 0;
}

int gettimeofday(struct Timeval32* now, void* zone) {
    (void)zone;
    struct Timespec64 exact;
    ShiftedClock(kClockRealtime, &exact);
    if (!Fits32(exact.tv_sec)) {
        errno = EOVERFLOW;
        return -1;
    }
    if (now != NULL) {
        now->tv_sec = (int32_t)exact.tv_sec;
        now->tv_usec = exact.tv_nsec / 1000;
    }
    return 0;
}

int32_t time(int32_t* result) {
    struct Timespec64 exact;
    ShiftedClock(kClockRealtime, &exact);
    if (!Fits32(exact.tv_sec)) {
        errno = EOVERFLOW;
        return -1;
    }
    if (result != NULL) {
        *result = (int32_t)exact.tv_sec;
    }
    return (int32_t)exact.tv_sec;
}

/* The deadline on the machine's real clock for a deadline given on the shifted one. */
static struct Timespec64 RealDeadline(const struct Timespec64* deadline) {
    struct Timespec64 real = *deadline;
    if (real.tv_sec >= 1000000000) {
        real.tv_sec -= Offset();
    }
    return real;
}

int __pthread_cond_timedwait64(void* condition, void* mutex, const struct Timespec64* deadline) {
    static CondTimedwait64 real;
    CondTimedwait64 function = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (function == NULL) {
        function = (CondTimedwait64)Next("__pthread_cond_timedwait64");
        __atomic_store_n(&real, function, __ATOMIC_RELEASE);
    }
    if (deadline == NULL) {
        return function(condition, mutex, deadline);
    }
    const struct Timespec64 realDeadline = RealDeadline(deadline);
    return function(condition, mutex, &realDeadline);
}

int __pthread_cond_clockwait64(void* condition, void* mutex, int clock,
                               const struct Timespec64* deadline) {
    static CondClockwait64 real;
    CondClockwait64 function = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (function == NULL) {
        function = (CondClockwait64)Next("__pthread_cond_clockwait64");
        __atomic_store_n(&real, function, __ATOMIC_RELEASE);
    }
    if (deadline == NULL || !IsWallClock(clock)) {
        return function(condition, mutex, clock, deadline);
    }
    const struct Timespec64 realDeadline = RealDeadline(deadline);
    return function(condition, mutex, clock, &realDeadline);
}
