// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

// What the plug-in's unit tests read of a Plugin beyond its interface: the operation table.
#pragma once

#include "plugin/OperationHandler.h"
#include "plugin/Plugin.h"

namespace qv {
namespace variable {
namespace remoteconfig {

class PluginTestPeer {
public:
    static const OperationTable& Table(const Plugin& plugin) { return plugin.m_table; }
};

}  // namespace remoteconfig
}  // namespace variable
}  // namespace qv
