// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "config/ConfigManager.h"

#include "qv/zil/AsciiCase.h"

namespace ph_fwk {
namespace {

// Writes upper case, but GetBool compares ignoring case, so "true" or "True" in a file also reads
// as true.
const char* BoolText(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace

// The base version copies all of the section's keys through GetKeyIterator and scans them in
// order, so its cost grows with the number of keys. Implementations can override it, as
// ConfigManager_qvini does with a direct lookup.
bool ConfigManager::KeyExists(const std::string& section, const std::string& key) {
    KeyIterPtr keys = GetKeyIterator(section);
    for (; !keys->AtEnd(); keys->Next()) {
        // Up to the first NUL of each, as strcasecmp compares.
        if (qv::zil::AsciiCase::Equal(keys->Key().c_str(), key.c_str())) {
            return true;
        }
    }
    return false;
}

// A value equal to its default removes the key instead of writing it, so only values that differ
// from the default end up stored.
bool ConfigManager::SetIntOrRemove(const std::string& section, const std::string& key, int value,
                                   int defaultValue) {
    return value == defaultValue ? RemoveKey(section, key) : SetInt(section, key, value);
}

bool ConfigManager::SetIntOrRemoveNoSave(const std::string& section, const std::string& key,
                                         int value, int defaultValue) {
    return value == defaultValue ? RemoveKeyNoSave(section, key)
                                 : SetIntNoSave(section, key, value);
}

bool ConfigManager::SetStringOrRemoveNoSave(const std::string& section, const std::string& key,
                                            const std::string& value,
                                            const std::string& defaultValue) {
    return value == defaultValue ? RemoveKeyNoSave(section, key)
                                 : SetStringNoSave(section, key, value);
}

// The default goes in as text, so an absent key yields the default. Any stored text other than
// TRUE in some case reads as false: for example, "1" or "yes" both give false.
bool ConfigManager::GetBool(const std::string& section, const std::string& key, bool defaultValue) {
    std::string text = GetString(section, key, BoolText(defaultValue));
    return qv::zil::AsciiCase::Equal(text.c_str(), "TRUE");
}

bool ConfigManager::SetBool(const std::string& section, const std::string& key, bool value) {
    return SetString(section, key, BoolText(value));
}

bool ConfigManager::SetBoolNoSave(const std::string& section, const std::string& key, bool value) {
    return SetStringNoSave(section, key, BoolText(value));
}

// The same as SetIntOrRemove with the test the other way round: a differing value is written, an
// equal one removes the key.
bool ConfigManager::SetBoolOrRemove(const std::string& section, const std::string& key, bool value,
                                    bool defaultValue) {
    return value != defaultValue ? SetString(section, key, BoolText(value))
                                 : RemoveKey(section, key);
}

bool ConfigManager::SetBoolOrRemoveNoSave(const std::string& section, const std::string& key,
                                          bool value, bool defaultValue) {
    return value != defaultValue ? SetStringNoSave(section, key, BoolText(value))
                                 : RemoveKeyNoSave(section, key);
}

bool ConfigManager::SetStringList(const std::string& section, const std::string& key,
                                  const std::vector<std::string>& list, char separator) {
    return SetString(section, key, JoinList(list, separator));
}

bool ConfigManager::SetStringListNoSave(const std::string& section, const std::string& key,
                                        const std::vector<std::string>& list, char separator) {
    return SetStringNoSave(section, key, JoinList(list, separator));
}

// Checks existence first, so a key that is present but empty gives an empty list rather than the
// default list.
std::vector<std::string> ConfigManager::GetStringList(const std::string& section,
                                                      const std::string& key,
                                                      const std::vector<std::string>& defaultList,
                                                      char separator) {
    if (!KeyExists(section, key)) {
        return defaultList;
    }
    return SplitList(GetString(section, key, std::string()), separator);
}

// Every element, including the last, is followed by the separator: {"a", "b"} with ',' gives
// "a,b,", and an empty list gives "". An element that itself contains the separator comes back
// from SplitList as separate elements.
std::string ConfigManager::JoinList(const std::vector<std::string>& list, char separator) {
    std::string text;
    for (const std::string& element : list) {
        text += element;
        text += separator;
    }
    return text;
}

// Each separator closes one element, and a trailing piece with no separator after it is kept only
// if it is nonempty. Traces: "a,b" gives {"a", "b"}; "," gives {""}; "" gives {}.
std::vector<std::string> ConfigManager::SplitList(const std::string& text, char separator) {
    std::vector<std::string> list;
    size_t begin = 0;
    for (size_t at; (at = text.find(separator, begin)) != std::string::npos; begin = at + 1) {
        list.push_back(text.substr(begin, at - begin));
    }
    if (begin < text.size()) {
        list.push_back(text.substr(begin));
    }
    return list;
}

}  // namespace ph_fwk
