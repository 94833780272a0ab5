# SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
#
# SPDX-License-Identifier: Apache-2.0

# The files Debian expects beside what a package ships, made by the target package_docs
# (scripts/package builds it with the shipped targets; cpack needs it built) and
# installed with the component of each package:
#   /usr/share/doc/<package>/copyright   cmake/debian/copyright, machine-readable
#   /usr/share/doc/<package>/changelog.gz  cmake/debian/changelog (gzip -n -9)
#   /usr/share/man/man1/<tool>.1.gz       help2man from the tool's own --help (devkit)
#   /usr/share/lintian/overrides/<devkit> cmake/debian/devkit.lintian-overrides
# The tools of a cross build run through CMAKE_CROSSCOMPILING_EMULATOR, so each
# architecture's pages describe its own binaries. The pages carry the date
# QV_SOURCE_DATE_EPOCH (scripts/package sets it to the time of the last commit), or else
# that of the latest changelog entry, and are made in the C locale and UTC, so the same
# sources give the same pages whatever the time, locale and time zone of the build.
# Expects QV_DEB_PLUGIN_PACKAGE and QV_DEB_DEVKIT_PACKAGE (QvPackaging.cmake).

set(QV_DEB_SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
set(QV_DEB_DOCS_DIR ${PROJECT_BINARY_DIR}/packaging/docs)
set(QV_DEB_CHANGELOG ${QV_DEB_SOURCE_DIR}/changelog)

# What each tool's manual page says it is (its NAME line).
set(QV_MAN_TOOLS qv-webhost qv-registry qv-discover)
set(QV_MAN_NAME_qv-webhost "development HTTP host that loads the web-service plug-in")
set(QV_MAN_NAME_qv-registry "development registry service on a Unix socket")
set(QV_MAN_NAME_qv-discover "list the targets that announce _qv-iovar._tcp")

find_program(QV_HELP2MAN help2man)
find_program(QV_GZIP gzip)
find_program(QV_DPKG_PARSECHANGELOG dpkg-parsechangelog)

set(QV_SOURCE_DATE_EPOCH "" CACHE STRING
    "Date of the manual pages, in seconds since 1970 (empty: the latest changelog entry's)")
set(QV_DEB_DATE_EPOCH "${QV_SOURCE_DATE_EPOCH}")
if(NOT QV_DEB_DATE_EPOCH AND QV_DPKG_PARSECHANGELOG)
  execute_process(
    COMMAND ${QV_DPKG_PARSECHANGELOG} -l ${QV_DEB_CHANGELOG} -S Timestamp
    OUTPUT_VARIABLE QV_DEB_DATE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QV_DEB_CHANGELOG})

if(NOT QV_HELP2MAN OR NOT QV_GZIP)
  add_custom_target(package_docs
    COMMAND ${CMAKE_COMMAND} -E echo
            "package_docs: help2man and gzip are needed (scripts/bootstrap installs them)"
    COMMAND ${CMAKE_COMMAND} -E false)
else()
  set(QV_DEB_DOC_FILES ${QV_DEB_DOCS_DIR}/changelog.gz)
  add_custom_command(
    OUTPUT ${QV_DEB_DOCS_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${QV_DEB_CHANGELOG} ${QV_DEB_DOCS_DIR}/changelog
    COMMAND ${QV_GZIP} -n -9 -f ${QV_DEB_DOCS_DIR}/changelog
    DEPENDS ${QV_DEB_CHANGELOG}
    COMMENT "Compressing the Debian changelog"
    VERBATIM)

  set(QV_HELP2MAN_ENV ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 TZ=UTC)
  if(QV_DEB_DATE_EPOCH)
    list(APPEND QV_HELP2MAN_ENV SOURCE_DATE_EPOCH=${QV_DEB_DATE_EPOCH})
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " QV_MAN_EMULATOR)
  foreach(tool IN LISTS QV_MAN_TOOLS)
    # help2man runs the program by the name it prints; in a cross build that name is a
    # script that runs the tool through the emulator.
    set(runner ${QV_DEB_DOCS_DIR}/run/${tool})
    file(GENERATE OUTPUT ${runner}
      CONTENT "#!/bin/sh\nexec ${QV_MAN_EMULATOR} '$<TARGET_FILE:${tool}>' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                       WORLD_READ WORLD_EXECUTE)
    set(page ${QV_DEB_DOCS_DIR}/man1/${tool}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_DEB_DOCS_DIR}/man1
      COMMAND ${QV_HELP2MAN_ENV} ${QV_HELP2MAN} --no-info --section=1
              --version-string=${PROJECT_VERSION} "--name=${QV_MAN_NAME_${tool}}"
              --output=${page} ${runner}
      COMMAND ${QV_GZIP} -n -9 -f ${page}
      DEPENDS ${tool} ${runner}
      COMMENT "Generating the manual page of ${tool} from its --help"
      VERBATIM)
    list(APPEND QV_DEB_DOC_FILES ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man1 COMPONENT devkit)
  endforeach()
  add_custom_target(package_docs DEPENDS ${QV_DEB_DOC_FILES})
endif()

foreach(component plugin devkit)
  string(TOUPPER ${component} upper)
  install(FILES ${QV_DEB_SOURCE_DIR}/copyright ${QV_DEB_DOCS_DIR}/changelog.gz
          DESTINATION share/doc/${QV_DEB_${upper}_PACKAGE}
          COMPONENT ${component})
endforeach()
install(FILES ${QV_DEB_SOURCE_DIR}/devkit.lintian-overrides
        DESTINATION share/lintian/overrides
        RENAME ${QV_DEB_DEVKIT_PACKAGE}
        COMPONENT devkit)
