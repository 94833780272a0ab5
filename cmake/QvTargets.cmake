# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# Small helpers that give every target of ours the same warnings and layout.

set(QV_WARNINGS -Wall -Wextra -Werror)

# qv_library(<name> SOURCES ... [DEPS ...])
# A static, position-independent library whose includes are rooted at the repository.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The time-out of each unit test case, in seconds: the slowest case takes a second or two
# natively and about ten times that under the sanitizers or qemu-arm, so a case that hangs
# (a lost wake-up, a deadlock) fails within a minute instead of CTest's default 1500 s.
set(QV_UNIT_TEST_TIMEOUT 60)

# qv_test(<name> SOURCES ... [DEPS ...] [TIMEOUT seconds])
# One GoogleTest binary; each test case becomes a CTest test, discovered when the
# tests run, so that cross builds discover them through the emulator.
function(qv_test name)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${QV_UNIT_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# An end-to-end script called as SCRIPT BIN_DIR LIB_DIR [EMULATOR...] with the folders of
# qv-webhost and the plug-in; it exits 77 (skipped) where namespaces are not permitted.
function(qv_e2e_test name script)
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${script} $<TARGET_FILE_DIR:qv-webhost>
            $<TARGET_FILE_DIR:qv_variable_iotolvane> ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "e2e")
endfunction()
