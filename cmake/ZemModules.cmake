# Device modules: shared libraries named exactly as given (no "lib"), their
# entries exported by undecorated name.
function(zem_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;OMIT" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/api ${CMAKE_SOURCE_DIR}/modules)
  # Without exceptions no C++ runtime support, and no thread runtime with it.
  target_compile_options(${name} PRIVATE -fno-exceptions)
  foreach(entry IN LISTS ARG_OMIT)
    target_compile_definitions(${name} PRIVATE "ZEM_OMIT_${entry}=~,1")
  endforeach()
  if(WIN32)
    target_link_options(${name} PRIVATE -Wl,--kill-at)
  endif()
endfunction()

# The entries of one group, for OMIT lists.
set(ZEM_RM_ENTRIES InitDataLinkRM SendMessageRM SetFilterRM DiscardFilterRM ResetZEMRM ClearTimerRM ReadTimerRM)
