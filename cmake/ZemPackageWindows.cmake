# SPDX-License-Identifier: Apache-2.0
# Read by CPack when it packs the Windows build: the x64 build joins as a
# component (a zip) of its own when it has been built; each build installs
# only the files of its own component.
if(CPACK_ZEM_X64_BUILD AND EXISTS "${CPACK_ZEM_X64_BUILD}/cmake_install.cmake")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_ZEM_X64_BUILD};zemlink;ALL;/")
  list(APPEND CPACK_COMPONENTS_ALL x64)
endif()
