// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "plugin/EntryPoints.h"

#include <memory>

#include "advertise/Advertisement.h"
#include "plugin/Plugin.h"
#include "rpc/RemoteDataSender.h"

namespace {

using qv::variable::remoteconfig::IDataSender;
using qv::variable::remoteconfig::Plugin;
using qv::variable::remoteconfig::PluginServices;

// Binds the plug-in to the real services: each makeSender call builds a new RemoteDataSender, and
// advertisement start and stop go to the advertise module's functions.
PluginServices ShippedServices() {
    PluginServices services;
    services.makeSender = []() -> std::unique_ptr<IDataSender> {
        return std::make_unique<qv::variable::remoteconfig::RemoteDataSender>();
    };
    services.startAdvertisement = qv::variable::remoteconfig::StartAdvertisement;
    services.stopAdvertisement = qv::variable::remoteconfig::StopAdvertisement;
    return services;
}

// Made by static initialisation when the library is loaded, released at unload.
Plugin g_plugin(ShippedServices());

}  // namespace

void qv_variable_iotolvaneInit() { g_plugin.Init(); }

// Forwards the host's context and request handle unchanged; concurrent calls from several threads
// all share the one g_plugin.
void qv_variable_iotolvaneRun(qv::wsruntime::IRequestContext* context, uint32_t handle) {
    g_plugin.Run(context, handle);
}

// Pause and Resume have no effect on the plug-in.
void qv_variable_iotolvanePause() {}

void qv_variable_iotolvaneResume() {}

void qv_variable_iotolvaneFinalize() { g_plugin.Finalize(); }
