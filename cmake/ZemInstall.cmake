# SPDX-License-Identifier: Apache-2.0
# What `cmake --install` puts in place, in the usual folders: the headers,
# the library (on Windows with its export list and the import library of
# stdcall names), the stand-in and tracing modules, the inspector, a CMake
# package (find_package(zemlink), target zemlink::zemlink) and, on Linux, a
# pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZEM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zemlink)
if(WIN32)
  # The Windows loader finds a bare module name beside the program.
  set(ZEM_INSTALL_MODULEDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(ZEM_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/zemlink)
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
  LIBRARY DESTINATION ${ZEM_INSTALL_MODULEDIR} COMPONENT ${ZEM_RUNTIME_COMPONENT})
install(TARGETS zemlink-inspect EXPORT zemlinkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ZEM_RUNTIME_COMPONENT})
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
      " COMPONENT ${ZEM_RUNTIME_COMPONENT})
  endforeach()
endif()
install(FILES
  ${PROJECT_SOURCE_DIR}/api/zemlink.h
  ${PROJECT_SOURCE_DIR}/api/zemlink.hpp
  ${PROJECT_SOURCE_DIR}/api/zemlink_entries.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_module.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_opens.h
  ${PROJECT_SOURCE_DIR}/api/zemlink_params.h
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
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/examples/zemlink.ini
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${ZEM_RUNTIME_COMPONENT})

# The CMake package. zemlink_MODULE_DIR names the folder of the installed
# modules; the modules and the inspector are targets of their own:
# zemlink::standin, zemlink::tracer, zemlink::inspect.
install(EXPORT zemlinkTargets NAMESPACE zemlink:: DESTINATION ${ZEM_INSTALL_CMAKEDIR})
set(config_in ${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfig.cmake.in)
file(WRITE ${config_in} [[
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
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/module DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zemlinkConfigVersion.cmake
  DESTINATION ${ZEM_INSTALL_CMAKEDIR})

# pkg-config, found relative to the .pc file so that the installed tree can
# be moved (and installed with --prefix).
if(NOT WIN32)
  file(RELATIVE_PATH ZEM_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" ZEM_PC_TO_PREFIX "${ZEM_PC_TO_PREFIX}")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zemlink.pc @ONLY CONTENT [[
prefix=${pcfiledir}/@ZEM_PC_TO_PREFIX@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
moduledir=${prefix}/@ZEM_INSTALL_MODULEDIR@

Name: zemlink
Description: One call interface to data-link adapters, through device modules
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lzemlink
Cflags: -I${includedir}
]])
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zemlink.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
