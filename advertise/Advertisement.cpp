// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "advertise/Advertisement.h"

#include "advertise/MdnsError.h"
#include "advertise/TxtList.h"
#include "config/ConfigManager_qvini.h"
#include "qv/zil/Utf8Repair.h"
#include "qv/zil/osdep/LogEvent.h"

#include <new>
#include <string>

namespace qv::variable::remoteconfig {

const char kAdvertisedType[] = "_qv-iovar._tcp";
const char kAdvertisedDomain[] = "local";
const char kInstanceSuffix[] = " qv_variable_iotolvane";

namespace {

// The plug-in's one announcement; null while nothing is announced.
MdnsService* g_pAdvertisement = nullptr;

using Level = qv::zil::osdep::SystemLog::Level;

// Says in the system log what became of the configured host name on its way to the
// instance name: missing or empty, not UTF-8, or cut.
void ReportHostName(const std::string& configured, const std::string& name) {
    static qv::zil::osdep::LogEvent missing(Level::kWarning);
    static qv::zil::osdep::LogEvent repaired(Level::kWarning);
    static qv::zil::osdep::LogEvent cut(Level::kNotice);
    if (configured.empty()) {
        missing.Report(
            "announcement: no Host_Name in SYSTEMSETTINGS (the configuration file is missing, "
            "unreadable, or without a value for it); announced as \"%s\"",
            name.c_str());
        return;
    }
    const std::string valid = qv::zil::Utf8Repair::Repair(configured);
    if (valid != configured) {
        repaired.Report(
            "announcement: Host_Name is not valid UTF-8; its bad bytes are "
            "announced as U+FFFD: \"%s\"",
            name.c_str());
    }
    if (name.size() - (sizeof kInstanceSuffix - 1) < valid.size()) {
        cut.Report(
            "announcement: Host_Name is longer than an instance name allows; cut to "
            "\"%s\"",
            name.c_str());
    }
}

}  // namespace

std::string AdvertisedInstanceName(const std::string& hostName) {
    // D-Bus takes UTF-8 only, and a DNS-SD instance name is one DNS label of at most 63
    // bytes: the host part is repaired, then cut so that the suffix fits whole.
    const std::string host = qv::zil::Utf8Repair::Repair(hostName.empty() ? "unknown" : hostName);
    const std::size_t room = kMaxInstanceNameBytes - (sizeof kInstanceSuffix - 1);
    return std::string(qv::zil::Utf8Repair::Prefix(host, room)) + kInstanceSuffix;
}

int StartAdvertisementFrom(ph_fwk::ConfigManager& config) {
    if (g_pAdvertisement != nullptr) {
        return kMdnsOk;  // the wrapper has one client per process; keep the running one
    }
    try {
        const std::string configured = config.GetString("SYSTEMSETTINGS", "Host_Name", "");
        const std::string name = AdvertisedInstanceName(configured);
        ReportHostName(configured, name);
        AvahiStringList* txt = nullptr;
        TxtListNew(&txt);
        static const std::uint8_t kYes[] = {'y', 'e', 's'};
        TxtListAddPair(&txt, "supportTolvane", 3, kYes);  // on failure only "MAC" is announced
        int result = MdnsServiceStart(name.c_str(), kAdvertisedType, kAdvertisedDomain,
                                      kAdvertisedPort, &txt, &g_pAdvertisement);
        TxtListFree(&txt);
        if (result != kMdnsOk) {
            static qv::zil::osdep::LogEvent failed(Level::kError);
            failed.Report("announcement not started: publisher code %d", result);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return kMdnsNoMemory;
    }
}

void StartAdvertisement() { StartAdvertisementFrom(ph_fwk::GetSystemConfig()); }

void StopAdvertisement() {
    MdnsServiceStop(g_pAdvertisement);
    g_pAdvertisement = nullptr;
}

MdnsService* CurrentAdvertisement() { return g_pAdvertisement; }

}  // namespace qv::variable::remoteconfig
