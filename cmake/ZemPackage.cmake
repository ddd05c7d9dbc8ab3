# SPDX-License-Identifier: Apache-2.0
# Packages, made by CPack through the package presets:
#   cpack --preset linux    from the package build (prefix /usr, so the
#                           library goes to the multiarch folder): three
#                           .deb packages, libzemlink0 (the library alone),
#                           zemlink-tools (the inspector, the modules we ship,
#                           the manual page) and libzemlink-dev, and a
#                           .tar.gz of everything they hold and the LICENSE
#   cpack --preset windows      the .zip of the win32 build
#   cpack --preset windows-x64  the .zip of the win64 build
#                           each under one folder named for the release and
#                           the machine
# The components are set before any install rule: the files of the default
# component are the development files on Linux, and on Windows everything
# of the build's architecture, x86 or x64.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZEM_PACKAGE_MACHINE win64)
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME x64)
elseif(WIN32)
  set(ZEM_PACKAGE_MACHINE win32)
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME x86)
else()
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME development)
endif()
if(WIN32)
  set(ZEM_RUNTIME_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  set(ZEM_TOOLS_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  set(ZEM_LICENCE_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
else()
  set(ZEM_RUNTIME_COMPONENT runtime)
  set(ZEM_TOOLS_COMPONENT tools)
  # The tarball's alone: a .deb carries the licence as Debian's copyright file.
  set(ZEM_LICENCE_COMPONENT licence)
endif()
# The Debian package of each component; on Linux also its documents' folder.
set(ZEM_PACKAGE_runtime libzemlink${PROJECT_VERSION_MAJOR})
set(ZEM_PACKAGE_tools zemlink-tools)
set(ZEM_PACKAGE_development libzemlink-dev)
# Inside another project the packages are that project's own.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME zemlink)
set(CPACK_PACKAGE_VENDOR "The zemlink authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "One call interface to data-link adapters, through device modules")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES OFF)

if(WIN32)
  # One zip per build, holding one folder named as the zip, so that the
  # two unpack side by side.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME zemlink-${PROJECT_VERSION}-${ZEM_PACKAGE_MACHINE})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_COMPONENTS_ALL ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SYSTEM_NAME linux-x86_64)
set(CPACK_COMPONENTS_ALL runtime tools development)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zemlink)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The binaries are stripped, their debug information in -dbgsym packages.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# No contact address is published: Debian's fields then name the copyright
# holder alone, and the lintian overrides say so.
if(ZEM_PACKAGE_CONTACT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEM_PACKAGE_CONTACT}")
else()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The zemlink authors")
endif()
set(description_head "The zemlink library gives application programs one call interface to
data-link adapters, whatever the connection (serial, PC card or ISA board,
TCP/IP, USB), by loading a device module for each kind of connection.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZEM_PACKAGE_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${description_head}
This package holds the library.")
# The SONAME the package brings (shlibs) and the version that brought each
# export (symbols), so that dpkg-shlibdeps gives a program linked with it
# the dependency on what it uses; ldconfig runs by dpkg's trigger. CPack
# would write ldconfig into maintainer scripts of its own for a library in
# /usr/lib, unless the package names its own: these are named and do not
# exist, so the package has none.
set(debian ${PROJECT_BINARY_DIR}/debian)
file(WRITE ${debian}/shlibs "libzemlink ${PROJECT_VERSION_MAJOR} ${ZEM_PACKAGE_runtime} (>= ${PROJECT_VERSION})\n")
file(WRITE ${debian}/triggers "activate-noawait ldconfig\n")
zem_read_export_list(${PROJECT_SOURCE_DIR}/api/zemlink.def exports ignored)
# Every export of the list came with 0.1.0; one added later is named here
# with its version: set(ZEM_SINCE_<name> <version>).
set(symbols "libzemlink.so.${PROJECT_VERSION_MAJOR} ${ZEM_PACKAGE_runtime} #MINVER#\n* Build-Depends-Package: ${ZEM_PACKAGE_development}\n")
foreach(name IN LISTS exports)
  if(NOT DEFINED ZEM_SINCE_${name})
    set(ZEM_SINCE_${name} 0.1.0)
  endif()
  string(APPEND symbols " ${name}@Base ${ZEM_SINCE_${name}}\n")
endforeach()
file(WRITE ${debian}/symbols "${symbols}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${debian}/shlibs ${debian}/symbols ${debian}/triggers ${debian}/none/postinst ${debian}/none/postrm)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${ZEM_PACKAGE_tools})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${description_head}
This package holds the inspector zemlink-inspect, which explains in words
why a module or a configuration is refused, the stand-in device module,
which behaves like a simple adapter of any kind, and the tracing module,
which logs every call on its way to the real module.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${ZEM_PACKAGE_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${ZEM_PACKAGE_runtime} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${description_head}
This package holds the development files: the headers, the link
libzemlink.so, the CMake package (find_package(zemlink)), zemlink.pc for
pkg-config, the kit for device-module writers, the README, the guide and
the examples.")
include(CPack)
