# SPDX-License-Identifier: Apache-2.0
# Packages, made by CPack through the package presets:
#   cpack --preset linux    .tar.gz of everything, and two .deb packages:
#                           libzemlink0 (run time) and libzemlink-dev
#   cpack --preset windows  one .zip for x86 and, when the win64 build is
#                           there (ZEM_PACKAGE_X64_BUILD), one for x64
# The components are set before any install rule: the files of the default
# component are the development files on Linux, and on Windows everything
# of the build's architecture, x86 or x64.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME x64)
  set(ZEM_RUNTIME_COMPONENT x64)
elseif(WIN32)
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME x86)
  set(ZEM_RUNTIME_COMPONENT x86)
else()
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME development)
  set(ZEM_RUNTIME_COMPONENT runtime)
endif()
# Inside another project the packages are that project's own.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME zemlink)
set(CPACK_PACKAGE_VENDOR zemlink)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "One call interface to data-link adapters, through device modules")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING IGNORE)
  set(CPACK_ARCHIVE_X86_FILE_NAME zemlink-${PROJECT_VERSION}-windows-x86)
  set(CPACK_ARCHIVE_X64_FILE_NAME zemlink-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};zemlink;ALL;/")
  set(CPACK_COMPONENTS_ALL ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  # The other Windows build joins at packaging time, when it has been built.
  set(ZEM_PACKAGE_X64_BUILD "" CACHE PATH "The win64 build folder, whose x64 zip the windows package preset makes too")
  set(CPACK_ZEM_X64_BUILD ${ZEM_PACKAGE_X64_BUILD})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/ZemPackageWindows.cmake)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_SYSTEM_NAME linux-x86_64)
  set(CPACK_COMPONENTS_ALL runtime development)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zemlink developers <zemlink@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzemlink${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzemlink-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzemlink${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
  # The run-time package says which SONAME it brings (shlibs), so that
  # dpkg-shlibdeps finds the dependency of a program linked with it. The
  # binaries are stripped, their debug information in a -dbgsym package;
  # looking at them makes CPack run ldconfig on install and removal too.
  set(shlibs ${PROJECT_BINARY_DIR}/debian/shlibs)
  file(WRITE ${shlibs} "libzemlink ${PROJECT_VERSION_MAJOR} libzemlink${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${shlibs})
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "The zemlink library gives application programs one call interface to
data-link adapters, whatever the connection (serial, PC card or ISA board,
TCP/IP, USB), by loading a device module for each kind of connection.
This package holds the library, the stand-in and tracing device modules,
the inspector zemlink-inspect, the guide and an example configuration.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "The development files of zemlink: the headers, the link libzemlink.so,
the CMake package (find_package(zemlink)), zemlink.pc for pkg-config and
the kit for device-module writers with its skeleton module.")
endif()
include(CPack)
