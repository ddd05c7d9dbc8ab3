# SPDX-License-Identifier: Apache-2.0
# The version, said once in project(): the header zemlink_version.h that
# zemlink.h includes, and a version resource in each Windows binary we ship.
configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/zemlink_version.h.in
  ${PROJECT_BINARY_DIR}/api/zemlink_version.h @ONLY)

# zem_version_resource(target "description"): file and product version,
# product name and description, as Explorer and installers show them.
function(zem_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ZEM_RC_TYPE VFT_APP)
    set(ZEM_RC_FILE ${target}.exe)
  else()
    set(ZEM_RC_TYPE VFT_DLL)
    set(ZEM_RC_FILE ${target}.dll)
  endif()
  set(ZEM_RC_NAME ${target})
  set(ZEM_RC_DESCRIPTION "${description}")
  set(rc ${PROJECT_BINARY_DIR}/version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
