// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "config/ConfigManager_qvini.h"

#include <array>

namespace ph_fwk {
namespace {

constexpr int32_t kNoLineLimit = -1;
// A temporary file by mkstemp renamed over the target, compact blank lines, fsync.
constexpr uint32_t kWriteFlags =
    kIniWriteViaTemp | kIniWriteMkstemp | kIniWriteCompact | kIniWriteSync;
// The same without compacting, for the emptied store of Clear.
constexpr uint32_t kClearedWriteFlags = kWriteFlags & ~kIniWriteCompact;
// Double quotes stripped, and the bit without effect that the manager sets.
constexpr uint32_t kParseFlags = kIniParseDoubleQuotes | kIniParseNoEffect;
// Fixes each combination to a number, so changing any flag constant breaks the build instead of
// silently changing how files are written or read.
static_assert(kWriteFlags == 0x36 && kClearedWriteFlags == 0x26 && kParseFlags == 0x12,
              "the manager's flags are fixed values that other programs' files rely on");

}  // namespace

const char kSystemConfigPath[] = "/etc/velmora/share/qv-rt.ini";

// Does not touch the file; the store is created later, on first use, by Open.
ConfigManager_qvini::ConfigManager_qvini(std::string path) : m_sPath(std::move(path)) {}

// m_pStore is still null here if Open never succeeded.
ConfigManager_qvini::~ConfigManager_qvini() { IniDestroy(m_pStore); }

// Creates the store on first use and does nothing on later calls; every public method calls it
// with m_lock held. Write options and parse flags are set before the first load. The load's result
// is not checked, so once the store exists Open returns true whatever the load did.
bool ConfigManager_qvini::Open() {
    if (m_pStore) {
        return true;
    }
    m_pStore = IniCreate();
    if (!m_pStore) {
        return false;
    }
    IniSetWriteOptions(m_pStore, kNoLineLimit, 0, kWriteFlags);
    IniSetParseFlags(m_pStore, kParseFlags);
    IniLoadFile(m_pStore, m_sPath.c_str());
    return true;
}

// Reloads only when IniFileChanged reports a change, so the saving methods and getters see edits
// made to the file from outside. Callers hold the lock and have opened the store.
void ConfigManager_qvini::Refresh() {
    if (IniFileChanged(m_pStore) != 0) {
        IniLoadFile(m_pStore, m_sPath.c_str());
    }
}

bool ConfigManager_qvini::Write() { return IniWriteFile(m_pStore, m_sPath.c_str()) == 0; }

// A result below 1 from IniGetInt is treated as no value, and the default is returned.
int ConfigManager_qvini::GetInt(const std::string& section, const std::string& key,
                                int defaultValue) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return defaultValue;
    }
    Refresh();
    int32_t value = 0;
    return IniGetInt(m_pStore, section.c_str(), key.c_str(), &value) < 1 ? defaultValue : value;
}

std::string ConfigManager_qvini::GetString(const std::string& section, const std::string& key,
                                           const std::string& defaultValue) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return defaultValue;
    }
    Refresh();
    // The value is read into a fixed 1024-byte buffer and returned up to its first NUL.
    std::array<char, 1024> buffer;
    if (IniGetString(m_pStore, section.c_str(), key.c_str(), buffer.data(), buffer.size()) < 1) {
        return defaultValue;
    }
    return buffer.data();
}

// Unlike the getters, this does not call Refresh, so it answers from the store as last loaded.
bool ConfigManager_qvini::KeyExists(const std::string& section, const std::string& key) {
    mthread::ScopedLock lock(m_lock);
    return Open() && IniKeyExists(m_pStore, section.c_str(), key.c_str()) == 1;
}

// The whole file is written only after the set succeeds. If Write fails, false is returned even
// though the store in memory already holds the new value.
bool ConfigManager_qvini::SetInt(const std::string& section, const std::string& key, int value) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return false;
    }
    Refresh();
    return IniSetInt(m_pStore, section.c_str(), key.c_str(), value) >= 1 && Write();
}

bool ConfigManager_qvini::SetString(const std::string& section, const std::string& key,
                                    const std::string& value) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return false;
    }
    Refresh();
    return IniSetString(m_pStore, section.c_str(), key.c_str(), value.c_str()) >= 1 && Write();
}

// Changes only the store in memory, and without a Refresh; the change reaches the file at the next
// Save or saving setter.
bool ConfigManager_qvini::SetIntNoSave(const std::string& section, const std::string& key,
                                       int value) {
    mthread::ScopedLock lock(m_lock);
    return Open() && IniSetInt(m_pStore, section.c_str(), key.c_str(), value) >= 1;
}

bool ConfigManager_qvini::SetStringNoSave(const std::string& section, const std::string& key,
                                          const std::string& value) {
    mthread::ScopedLock lock(m_lock);
    return Open() && IniSetString(m_pStore, section.c_str(), key.c_str(), value.c_str()) >= 1;
}

// The file is written only when something was deleted. Removing a section that is not there
// returns true without writing.
bool ConfigManager_qvini::RemoveSection(const std::string& section) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return false;
    }
    Refresh();
    return IniDeleteSection(m_pStore, section.c_str()) == 1 ? Write() : true;
}

bool ConfigManager_qvini::RemoveKey(const std::string& section, const std::string& key) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return false;
    }
    Refresh();
    return IniDeleteKey(m_pStore, section.c_str(), key.c_str()) == 1 ? Write() : true;
}

// The delete's result is ignored, so once the store is open this always returns true.
bool ConfigManager_qvini::RemoveSectionNoSave(const std::string& section) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return false;
    }
    IniDeleteSection(m_pStore, section.c_str());
    return true;
}

bool ConfigManager_qvini::RemoveKeyNoSave(const std::string& section, const std::string& key) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return false;
    }
    IniDeleteKey(m_pStore, section.c_str(), key.c_str());
    return true;
}

// Replaces the store with a new empty one and writes it using the non-compacting flags. If
// IniCreate fails, m_pStore stays null and the next call's Open creates a store again.
bool ConfigManager_qvini::Clear() {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return false;
    }
    IniDestroy(m_pStore);
    m_pStore = IniCreate();
    if (!m_pStore) {
        return false;
    }
    IniSetWriteOptions(m_pStore, kNoLineLimit, 0, kClearedWriteFlags);
    return Write();
}

bool ConfigManager_qvini::Save() {
    mthread::ScopedLock lock(m_lock);
    return Open() && Write();
}

// Loads the file every time, without asking IniFileChanged first, unlike Refresh.
void ConfigManager_qvini::Reload() {
    mthread::ScopedLock lock(m_lock);
    if (Open()) {
        IniLoadFile(m_pStore, m_sPath.c_str());
    }
}

// Copies the section names by their 1-based indices into a snapshot. If Open fails, an iterator
// that is at its end from the start is returned instead.
ConfigManager::SectionIterPtr ConfigManager_qvini::GetSectionIterator() {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return std::make_unique<nQVEmbCfg::tNullSectionIterator>();
    }
    Refresh();
    std::vector<std::string> names;
    const int count = IniSectionCount(m_pStore);
    names.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const char* name = nullptr;
        IniSectionName(m_pStore, i, &name);
        names.emplace_back(name);
    }
    return std::make_unique<FileIO_SectionIterator>(std::move(names));
}

// The name and value of each key are fetched by the same 1-based index, so each pair stays
// together in the snapshot.
ConfigManager::KeyIterPtr ConfigManager_qvini::GetKeyIterator(const std::string& section) {
    mthread::ScopedLock lock(m_lock);
    if (!Open()) {
        return std::make_unique<nQVEmbCfg::tNullKeyIterator>();
    }
    Refresh();
    std::vector<std::pair<std::string, std::string>> pairs;
    const int count = IniKeyCount(m_pStore, section.c_str());
    pairs.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const char* key = nullptr;
        const char* value = nullptr;
        IniKeyName(m_pStore, section.c_str(), i, &key);
        IniKeyValue(m_pStore, section.c_str(), i, &value);
        pairs.emplace_back(key, value);
    }
    return std::make_unique<FileIO_KeyIterator>(std::move(pairs));
}

// Created on the first call and never deleted, so its destructor does not run at program exit.
ConfigManager& GetSystemConfig() {
    static ConfigManager* const instance = new ConfigManager_qvini(kSystemConfigPath);
    return *instance;
}

}  // namespace ph_fwk
