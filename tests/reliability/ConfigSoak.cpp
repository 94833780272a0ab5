// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// Configuration soak: two processes share one configuration file for a given time. The
// writer (a forked child) rewrites it through the configuration manager, one generation
// after another: a growing and shrinking set of keys k0..k<n-1> whose values name the
// generation, plus Count, saved by a final SetString of Generation. The reader (the parent)
// reads the file over and over in three ways: parsed directly into a fresh store, through a
// fresh manager's key iterator, and through one long-lived manager that reloads the file
// when it changed. Every read must be exactly one generation, and the generations each way
// sees never go backwards.
//
// Usage: config_soak [SECONDS]   (default 30). Prints PASS/FAIL lines and the figures.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "config/ConfigManager_qvini.h"
#include "config/IniStore.h"

namespace {

const char kSection[] = "Data";
constexpr int32_t kMaxKeys = 64;
using Clock = std::chrono::steady_clock;
using Pairs = std::map<std::string, std::string>;

// Generation g: 4 to 64 keys whose values name g, with lengths that vary so that the file
// grows and shrinks, plus Count and Generation.
Pairs GenerationOf(int64_t g) {
    Pairs pairs;
    const int32_t count = 4 + static_cast<int32_t>((g * 37) % 61);
    for (int32_t i = 0; i < count; ++i) {
        const auto padding = static_cast<std::size_t>((g * 13 + i * 7) % 150);
        pairs["k" + std::to_string(i)] = "g" + std::to_string(g) + "-k" + std::to_string(i) + "-" +
                                         std::string(padding, char('a' + i % 26));
    }
    pairs["Count"] = std::to_string(count);
    pairs["Generation"] = std::to_string(g);
    return pairs;
}

// The generation the pairs hold when they are exactly one generation, else -1.
int64_t CompleteGeneration(const Pairs& pairs) {
    const auto found = pairs.find("Generation");
    const int64_t g = found == pairs.end() ? 0 : std::atoll(found->second.c_str());
    return g >= 1 && pairs == GenerationOf(g) ? g : -1;
}

// Writes generations through the manager, after the one the file holds, until the deadline
// or the limit; returns the last generation written (-1 on failure).
int64_t RunWriter(const std::string& path, Clock::time_point deadline, int64_t limit) {
    ph_fwk::ConfigManager_qvini config(path);
    int64_t g = std::atoll(config.GetString(kSection, "Generation", "0").c_str());
    while (Clock::now() < deadline && g < limit) {
        const Pairs pairs = GenerationOf(++g);
        for (auto i = static_cast<int32_t>(pairs.size()) - 2; i < kMaxKeys; ++i) {
            config.RemoveKeyNoSave(kSection, "k" + std::to_string(i));
        }
        bool ok = true;
        for (const auto& pair : pairs) {
            ok = ok && (pair.first == "Generation" ||
                        config.SetStringNoSave(kSection, pair.first, pair.second));
        }
        if (!ok || !config.SetString(kSection, "Generation", pairs.at("Generation"))) {
            std::printf("FAIL: writer: generation %" PRId64 " not saved\n", g);
            return -1;
        }
    }
    return g;
}

// One way of reading the file: how many reads, how many were not one generation or went
// backwards, the latest generation seen and how many distinct ones.
struct ReadWay {
    const char* name;
    int64_t reads = 0, bad = 0, latest = 0, distinct = 0;

    void Check(const Pairs& pairs) {
        const int64_t g = CompleteGeneration(pairs);
        ++reads;
        if (g < latest) {  // also -1: not one generation
            if (++bad <= 5) {
                std::printf("FAIL: %s read %" PRId64 ": generation %" PRId64 " after %" PRId64
                            " (-1: not one whole generation, %zu keys)\n",
                            name, reads, g, latest, pairs.size());
            }
            return;
        }
        distinct += g != latest ? 1 : 0;
        latest = g;
    }
};

Pairs ParseDirectly(const std::string& path, bool* ok) {
    Pairs pairs;
    IniStore* store = IniCreate();
    *ok = store != nullptr && IniSetParseFlags(store, 0x12) >= 0 &&
          IniLoadFile(store, path.c_str()) == 0;
    const int count = *ok ? IniKeyCount(store, kSection) : 0;
    for (int i = 1; i <= count; ++i) {
        const char* key = nullptr;
        const char* value = nullptr;
        if (IniKeyName(store, kSection, i, &key) == 1 &&
            IniKeyValue(store, kSection, i, &value) == 1) {
            pairs[key] = value;
        }
    }
    IniDestroy(store);
    return pairs;
}

Pairs ReadThrough(ph_fwk::ConfigManager& config) {
    Pairs pairs;
    for (auto it = config.GetKeyIterator(kSection); !it->AtEnd(); it->Next()) {
        pairs[it->Key()] = it->Value();
    }
    return pairs;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || seconds < 1)) {
        std::printf(
            "Usage: config_soak [SECONDS]\n"
            "One process rewrites a configuration file through the manager for SECONDS\n"
            "(default 30) while another reads it; every read must be one whole\n"
            "generation. Prints PASS/FAIL lines and the rounds written and read.\n");
        return seconds < 1 ? 2 : 0;
    }
    // The check must be able to fail: a generation cut short or mixed with the next fails.
    Pairs cut = GenerationOf(7), mixed = cut;
    cut.erase("k3");
    mixed["k1"] = GenerationOf(8)["k1"];
    if (CompleteGeneration(GenerationOf(7)) != 7 || CompleteGeneration(cut) != -1 ||
        CompleteGeneration(mixed) != -1) {
        std::printf("FAIL: the completeness check accepts broken generations\n");
        return 1;
    }
    char directory[] = "/tmp/qv-config-soak.XXXXXX";
    int pipeFds[2];
    if (::mkdtemp(directory) == nullptr || ::pipe(pipeFds) != 0) {
        std::perror("config_soak");
        return 1;
    }
    const std::string path = std::string(directory) + "/qv-rt.ini";
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    if (RunWriter(path, deadline, 1) != 1) {  // generation 1 exists before the reader starts
        return 1;
    }
    std::fflush(stdout);
    const pid_t writer = ::fork();
    if (writer < 0) {
        std::perror("config_soak: fork");
        return 1;
    }
    if (writer == 0) {
        const int64_t written = RunWriter(path, deadline, INT64_MAX);
        const bool sent = ::write(pipeFds[1], &written, sizeof written) == sizeof written;
        std::fflush(stdout);
        ::_exit(sent && written > 0 ? 0 : 1);
    }
    ::close(pipeFds[1]);  // a writer that dies unreported ends the read below

    ReadWay ways[] = {{"direct parse"}, {"fresh manager"}, {"long-lived manager"}};
    ph_fwk::ConfigManager_qvini lasting(path);
    bool loadFailed = false;
    while (Clock::now() < deadline) {
        bool ok = false;
        ways[0].Check(ParseDirectly(path, &ok));
        loadFailed = loadFailed || !ok;
        ph_fwk::ConfigManager_qvini fresh(path);
        ways[1].Check(ReadThrough(fresh));
        ways[2].Check(ReadThrough(lasting));
    }
    int64_t written = -1;
    const bool reported = ::read(pipeFds[0], &written, sizeof written) == sizeof written;
    int status = 0;
    ::waitpid(writer, &status, 0);

    int failures = 0;
    if (!reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("FAIL: the writer failed (status %d)\n", status);
        ++failures;
    } else {
        std::printf("PASS: writer: %" PRId64 " generations written in %d s\n", written, seconds);
    }
    if (loadFailed) {
        std::printf("FAIL: the file could not be loaded at some read\n");
        ++failures;
    }
    for (const ReadWay& way : ways) {
        const bool ok = way.bad == 0 && way.reads > 0 && way.distinct > 1;
        std::printf("%s: %s: %" PRId64 " reads, %" PRId64
                    " not one generation or backwards, %" PRId64
                    " distinct generations seen, latest %" PRId64 "\n",
                    ok ? "PASS" : "FAIL", way.name, way.reads, way.bad, way.distinct, way.latest);
        failures += ok ? 0 : 1;
    }
    ::unlink(path.c_str());
    ::rmdir(directory);
    std::printf("%s: configuration soak\n", failures == 0 ? "PASS" : "FAIL");
    return failures == 0 ? 0 : 1;
}
