// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// The plug-in's two advertisement steps: StartAdvertisement (run by Init) announces
// "<host name> qv_variable_iotolvane" as "_qv-iovar._tcp" on port 80 with the TXT pairs
// "supportTolvane"="yes" and "MAC"; StopAdvertisement (run by Finalize) withdraws it.
//
// Threads: both are called under the plug-in's initialisation lock, never concurrently.
// Failure: an announcement that cannot be made is not an error of the plug-in: the steps
// return nothing and the process-wide record pointer stays null.
#pragma once

#include "advertise/MdnsService.h"

#include <cstddef>
#include <string>

namespace ph_fwk {
class ConfigManager;
}

namespace qv::variable::remoteconfig {

// The announced service type, domain, port and instance-name suffix.
extern const char kAdvertisedType[];
extern const char kAdvertisedDomain[];
constexpr std::uint16_t kAdvertisedPort = 80;
extern const char kInstanceSuffix[];
// DNS-SD's limit on an instance name (one DNS label), in bytes.
constexpr std::size_t kMaxInstanceNameBytes = 63;

// Reads Host_Name of SYSTEMSETTINGS from the system configuration and starts the
// announcement. Does nothing while an announcement is already running.
void StartAdvertisement();

// Stops the announcement, if any, and clears the process-wide pointer.
void StopAdvertisement();

// The running announcement, or null; for tests and probes. Read it only from the thread
// that starts and stops.
MdnsService* CurrentAdvertisement();

// StartAdvertisement over the given configuration; returns the publisher's result (0, or a
// publisher code; kMdnsOk also when an announcement was already running).
int StartAdvertisementFrom(ph_fwk::ConfigManager& config);

// The instance name for a host name: "unknown" stands in for an empty one; the host name is
// made valid UTF-8 (Utf8Repair) and cut at a character boundary to leave room for the suffix
// within kMaxInstanceNameBytes.
std::string AdvertisedInstanceName(const std::string& hostName);

}  // namespace qv::variable::remoteconfig
