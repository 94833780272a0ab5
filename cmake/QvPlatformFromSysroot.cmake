# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# The build with a device maker's SDK (QV_PLATFORM_FROM_SYSROOT): the three platform
# libraries are the maker's, found in the SDK's sysroot by soname (an unversioned link
# name is used when the SDK has one), instead of our builds in platform/. They become
# imported targets under the names of ours, so the rest of the build links them alike.
# The code still compiles against the headers of platform/, which declare the same
# interfaces (the maker's libraries have the same ABI).

# qv_sysroot_library(<target> <soname> <name> [DEPS ...])
function(qv_sysroot_library target soname name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_library(QV_SYSROOT_${target} NAMES ${soname} ${name}
               DOC "the target's ${soname} in the SDK's sysroot")
  if(NOT QV_SYSROOT_${target})
    message(FATAL_ERROR "${soname} is not in the sysroot's library folders; install the "
                        "maker's platform libraries there, or set QV_SYSROOT_${target} to its path")
  endif()
  message(STATUS "Platform library from the sysroot: ${QV_SYSROOT_${target}}")
  add_library(${target} SHARED IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${QV_SYSROOT_${target}}
    INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
    INTERFACE_LINK_LIBRARIES "${ARG_DEPS}")
endfunction()

qv_sysroot_library(ws_runtime libws_runtime.so.13 ws_runtime)
qv_sysroot_library(qvAvahiClient libqvAvahiClient.so.14 qvAvahiClient DEPS PkgConfig::AVAHI_CLIENT)
qv_sysroot_library(qvtargetcfg libqvtargetcfg.so.1 qvtargetcfg)
