# SPDX-License-Identifier: Apache-2.0
# What `cmake --install` puts in place, in the usual folders: the headers,
# the library (on Windows with its export list and the import library of
# stdcall names), the stand-in and tracing modules, the inspector, a CMake
# package (find_package(zemlink), target zemlink::zemlink) and, on Linux, a
# pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# file.gz beside file, made at configure time as Debian compresses: at the
# most, with no name or time stamp.
function(zem_gzip file)
  find_program(ZEM_GZIP gzip REQUIRED)
  execute_process(COMMAND ${ZEM_GZIP} -9nc ${file} OUTPUT_FILE ${file}.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(ZEM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zemlink)
if(WIN32)
  # The Windows loader finds a bare module name beside the program.
  set(ZEM_INSTALL_MODULEDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(ZEM_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/zemlink)
endif()
# Installed into /usr on Linux, as the package build is, the files take
# Debian's layout: each package's documents in a folder of its name, with
# its copyright and changelog (GNUInstallDirs gives the multiarch libdir).
# The README, the guide and the examples are installed in the repository's
# own layout, so that their relative links resolve as they do here.
if(NOT WIN32 AND PROJECT_IS_TOP_LEVEL AND CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(ZEM_DEBIAN_LAYOUT ON)
  set(ZEM_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZEM_PACKAGE_development})
else()
  set(ZEM_DEBIAN_LAYOUT OFF)
  set(ZEM_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

target_include_directories(zemlink INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(zemlink_standin PROPERTIES EXPORT_NAME standin)
set_target_properties(zemlink_tracer PROPERTIES EXPORT_NAME tracer)
set_target_properties(zemlink-inspect PROPERTIES EXPORT_NAME inspect)

# Package components (cmake/ZemPackage.cmake): on Linux what programs need
# at run time goes to ZEM_RUNTIME_COMPONENT, everything else to the default
# component, the development files; on Windows both are the one component
# of the build's architecture.
install(TARGETS zemlink EXPORT zemlinkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ZEM_RUNTIME_COMPONENT}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${ZEM_RUNTIME_COMPONENT}
    NAMELINK_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
install(TARGETS zemlink_standin zemlink_tracer EXPORT zemlinkTargets
  LIBRARY DESTINATION ${ZEM_INSTALL_MODULEDIR} COMPONENT ${ZEM_TOOLS_COMPONENT})
install(TARGETS zemlink-inspect EXPORT zemlinkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ZEM_TOOLS_COMPONENT})
# Windows: the installed binaries are stripped, their debug information in
# a file beside each (NAME.debug), which debuggers find by the link.
if(WIN32)
  find_program(ZEM_OBJCOPY NAMES ${ZEM_TOOLCHAIN_PREFIX}objcopy REQUIRED)
  foreach(binary zemlink zemlink_standin zemlink_tracer zemlink-inspect)
    get_target_property(type ${binary} TYPE)
    if(type STREQUAL "EXECUTABLE" OR binary STREQUAL "zemlink")
      set(dir ${CMAKE_INSTALL_BINDIR})
    else()
      set(dir ${ZEM_INSTALL_MODULEDIR})
    endif()
    install(CODE "
      set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}\")
      set(file \"$<TARGET_FILE_NAME:${binary}>\")
      execute_process(COMMAND ${ZEM_OBJCOPY} --only-keep-debug \${file} \${file}.debug WORKING_DIRECTORY \${dir}
        COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${ZEM_OBJCOPY} --strip-debug --add-gnu-debuglink=\${file}.debug \${file}
        WORKING_DIRECTORY \${dir} COMMAND_ERROR_IS_FATAL ANY)
      " COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  endforeach()
elseif(ZEM_DEBIAN_LAYOUT)
  # Without the compiler's version note, as Debian's packages are.
  find_program(ZEM_OBJCOPY NAMES objcopy REQUIRED)
  foreach(binary zemlink zemlink_standin zemlink_tracer zemlink-inspect)
    get_target_property(type ${binary} TYPE)
    if(binary STREQUAL "zemlink")
      set(dir ${CMAKE_INSTALL_LIBDIR})
      set(component ${ZEM_RUNTIME_COMPONENT})
    elseif(type STREQUAL "EXECUTABLE")
      set(dir ${CMAKE_INSTALL_BINDIR})
      set(component ${ZEM_TOOLS_COMPONENT})
    else()
      set(dir ${ZEM_INSTALL_MODULEDIR})
      set(component ${ZEM_TOOLS_COMPONENT})
    endif()
    install(CODE "
      execute_process(COMMAND ${ZEM_OBJCOPY} --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${binary}>\" COMMAND_ERROR_IS_FATAL ANY)
      " COMPONENT ${component})
  endforeach()
endif()
install(FILES
  ${PROJECT_SOURCE_DIR}/api/zemlink.h
  ${PROJECT_SOURCE_DIR}/api/zemlink.hpp
  ${PROJECT_SOURCE_DIR}/api/zemlink_entries.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_module.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_opens.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_params.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_reasons.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_results.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_types.h
  ${PROJECT_BINARY_DIR}/api/zemlink_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  # The export list the DLL was linked with, and zemlink.lib beside the
  # mingw import library.
  get_target_property(def zemlink ZEM_EXPORT_DEF)
  install(FILES ${def} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME zemlink.def)
  get_target_property(msvc_lib zemlink ZEM_MSVC_LIB)
  if(msvc_lib)
    install(FILES ${msvc_lib} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endif()
# The documents, with the development files.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZEM_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/maintainers.md
  DESTINATION ${ZEM_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${ZEM_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ZEM_INSTALL_DOCDIR} COMPONENT ${ZEM_LICENCE_COMPONENT})
if(NOT WIN32)
  # The manual page, compressed as Debian wants it.
  set(page ${PROJECT_BINARY_DIR}/man/zemlink-inspect.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/zemlink-inspect.1 ${page} @ONLY)
  zem_gzip(${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${ZEM_TOOLS_COMPONENT})
endif()
if(ZEM_DEBIAN_LAYOUT)
  include(${CMAKE_CURRENT_LIST_DIR}/ZemChangelog.cmake)
  set(debian ${PROJECT_BINARY_DIR}/debian)
  # The years of copyright: those of the first and the last release.
  file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md releases REGEX "^## \\[[^]]+\\] - [0-9]+-")
  list(TRANSFORM releases REPLACE "^## \\[[^]]+\\] - ([0-9]+)-.*" "\\1")
  list(SORT releases)
  list(GET releases 0 ZEM_COPYRIGHT_YEARS)
  list(GET releases -1 last)
  if(NOT last STREQUAL ZEM_COPYRIGHT_YEARS)
    string(APPEND ZEM_COPYRIGHT_YEARS "-${last}")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/copyright.in ${debian}/copyright @ONLY)
  # The changelog's trailer must hold an address: an empty one when none
  # is published.
  set(signature "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
  if(NOT signature MATCHES "<.*>")
    string(APPEND signature " <>")
  endif()
  zem_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${debian}/changelog zemlink "${signature}")
  zem_gzip(${debian}/changelog)
  foreach(component runtime tools development)
    set(package ${ZEM_PACKAGE_${component}})
    install(FILES ${debian}/copyright ${debian}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
    set(overrides "")
    if(NOT ZEM_PACKAGE_CONTACT)
      string(APPEND overrides
        "# No contact address is published (ZEM_PACKAGE_CONTACT gives one): the\n"
        "# maintainer field and the changelog's trailer name the copyright holder.\n"
        "${package}: malformed-contact Maintainer *\n"
        "${package}: bogus-mail-host-in-debian-changelog *\n")
    endif()
    if(component STREQUAL tools)
      # The compiler stores pieces of the inspector's messages side by side
      # without terminators; the spelling check reads two pieces as one word.
      string(APPEND overrides "${package}: spelling-error-in-binary * [usr/bin/zemlink-inspect]\n")
    endif()
    if(overrides)
      file(WRITE ${debian}/lintian/${package} "${overrides}")
      install(FILES ${debian}/lintian/${package} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        COMPONENT ${component})
    endif()
  endforeach()
endif()

# The CMake package. zemlink_MODULE_DIR names the folder of the installed
# modules; the modules and the inspector are targets of their own:
# zemlink::standin, zemlink::tracer, zemlink::inspect.
install(EXPORT zemlinkTargets NAMESPACE zemlink:: DESTINATION ${ZEM_INSTALL_CMAKEDIR})
set(config_in ${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfig.cmake.in)
file(WRITE ${config_in} [[
# SPDX-License-Identifier: Apache-2.0
@PACKAGE_INIT@
include("${CMAKE_CURRENT_LIST_DIR}/zemlinkTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ZemModules.cmake")
set_and_check(zemlink_MODULE_DIR "@PACKAGE_ZEM_INSTALL_MODULEDIR@")
check_required_components(zemlink)
]])
configure_package_config_file(${config_in} ${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfig.cmake
  INSTALL_DESTINATION ${ZEM_INSTALL_CMAKEDIR}
  PATH_VARS ZEM_INSTALL_MODULEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
# zemlink_add_module and the skeleton module, for module writers.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/ZemModules.cmake DESTINATION ${ZEM_INSTALL_CMAKEDIR})
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfigVersion.cmake
  DESTINATION ${ZEM_INSTALL_CMAKEDIR})

# pkg-config. A package bound to its prefix (installed through DESTDIR, as
# the .deb is) names its folders by the prefix itself, so that moduledir is
# a plain path a module name can be joined to. An archive or a plain install
# may be moved: there the folders are found from the .pc file's own.
if(NOT WIN32)
  file(RELATIVE_PATH ZEM_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" ZEM_PC_TO_PREFIX "${ZEM_PC_TO_PREFIX}")
  file(RELATIVE_PATH ZEM_PC_LIB_TO_MODULES /prefix/${CMAKE_INSTALL_LIBDIR} /prefix/${ZEM_INSTALL_MODULEDIR})
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zemlink_pc.cmake @ONLY CONTENT [==[
# SPDX-License-Identifier: Apache-2.0
# Writes zemlink.pc for the install that runs this.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  set(libdir "\${prefix}/@CMAKE_INSTALL_LIBDIR@")
  set(moduledir "\${libdir}/@ZEM_PC_LIB_TO_MODULES@")
else()
  set(prefix "\${pcfiledir}/@ZEM_PC_TO_PREFIX@")
  set(libdir "\${pcfiledir}/..")
  set(moduledir "\${pcfiledir}/../@ZEM_PC_LIB_TO_MODULES@")
endif()
file(WRITE "@CMAKE_CURRENT_BINARY_DIR@/zemlink.pc" "\
# SPDX-License-Identifier: Apache-2.0
prefix=${prefix}
libdir=${libdir}
includedir=\${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
moduledir=${moduledir}

Name: zemlink
Description: One call interface to data-link adapters, through device modules
Version: @PROJECT_VERSION@
Libs: -L\${libdir} -lzemlink
Cflags: -I\${includedir}
")
]==])
  install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/zemlink_pc.cmake COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zemlink.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
