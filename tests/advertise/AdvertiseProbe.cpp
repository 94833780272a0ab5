// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// advertise_probe: drives StartAdvertisement/StopAdvertisement for the end-to-end test,
// one command per line on stdin, one answer per line on stdout:
//   start -> "start <code>"   (the publisher's result; 0 when announced)
//   name  -> "name <current instance name>" or "name -" when nothing is announced
//   stop  -> "stopped"
//   census -> "census <threads> <descriptors>" of this process, to see that neither grows
// At end of input the announcement is stopped.
#include "advertise/Advertisement.h"
#include "config/ConfigManager_qvini.h"
#include "platform/avahi_client/qvAvahiClient.h"

#include <dirent.h>

#include <iostream>
#include <string>

using namespace qv::variable::remoteconfig;

namespace {

// Entries of a /proc directory, without "." and "..".
int Entries(const char* path) {
    DIR* dir = opendir(path);
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.';
    }
    closedir(dir);
    return count;
}

}  // namespace

int main() {
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "start") {
            std::cout << "start " << StartAdvertisementFrom(ph_fwk::GetSystemConfig()) << std::endl;
        } else if (command == "name") {
            std::string name = "-";
            if (MdnsService* service = CurrentAdvertisement()) {
                // The poll thread renames the service on collisions.
                AvahiThreadedPollLock(0);
                name = service->name;
                AvahiThreadedPollUnlock(0);
            }
            std::cout << "name " << name << std::endl;
        } else if (command == "census") {
            std::cout << "census " << Entries("/proc/self/task") << ' ' << Entries("/proc/self/fd")
                      << std::endl;
        } else if (command == "stop") {
            StopAdvertisement();
            std::cout << "stopped" << std::endl;
        } else {
            std::cout << "unknown command" << std::endl;
        }
    }
    StopAdvertisement();
    return 0;
}
