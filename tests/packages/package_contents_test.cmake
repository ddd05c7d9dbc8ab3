# SPDX-License-Identifier: Apache-2.0
# Checks what the packages hold, then unpacks them and builds and runs the
# example application against the unpacked files (tests/packages/
# package_test.cmake): on Linux the two .deb packages, unpacked with
# dpkg -x into a scratch root, with CMake and with pkg-config; on Windows
# each zip, under Wine.
#
#   cmake -DPACKAGES=build/packages -DSOURCE_DIR=. -DVERSION=0.1.0 -DWORK=...
#         [-DWINDOWS=ON] -P package_contents_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "failed (${result}): ${line}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Every file in `expected` is in the listing, and nothing else is.
function(expect_files what listing expected)
  foreach(file IN LISTS expected)
    list(FIND listing ${file} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} lacks ${file}; it holds:\n${listing}")
    endif()
  endforeach()
  foreach(file IN LISTS listing)
    list(FIND expected ${file} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} holds ${file}, which is not expected")
    endif()
  endforeach()
  list(LENGTH expected count)
  message(STATUS "${what}: the ${count} files expected")
endfunction()

# The files (not folders) under dir, relative to it.
function(files_under dir out)
  file(GLOB_RECURSE files RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(package_test prefix)
  run(${CMAKE_COMMAND} -DPREFIX=${prefix} -DSOURCE_DIR=${SOURCE_DIR} -DWORK=${WORK}/app-${ARGV1} ${ARGN}
    -P ${SOURCE_DIR}/tests/packages/package_test.cmake)
  message(STATUS "example application built and run against ${prefix}")
endfunction()

get_filename_component(PACKAGES ${PACKAGES} ABSOLUTE)
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
get_filename_component(WORK ${WORK} ABSOLUTE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(headers include/zemlink.h include/zemlink.hpp include/zemlink_entries.h include/zemlink_module.h
            include/zemlink_opens.h include/zemlink_params.h include/zemlink_results.h include/zemlink_types.h
            include/zemlink_version.h)
# The CMake package, with zemlink_add_module and the skeleton module for
# module writers.
set(cmake_package lib/cmake/zemlink/zemlinkConfig.cmake lib/cmake/zemlink/zemlinkConfigVersion.cmake
                  lib/cmake/zemlink/zemlinkTargets-relwithdebinfo.cmake lib/cmake/zemlink/zemlinkTargets.cmake
                  lib/cmake/zemlink/ZemModules.cmake
                  share/doc/zemlink/examples/module/CMakeLists.txt share/doc/zemlink/examples/module/skeleton_module.c)
set(docs share/doc/zemlink/guide.md share/doc/zemlink/zemlink.ini)
string(REGEX MATCH "^[0-9]+" major ${VERSION})

if(WINDOWS)
  set(shipped bin/zemlink.dll bin/zemlink_standin.dll bin/zemlink_tracer.dll bin/zemlink-inspect.exe)
  set(expected ${headers} ${cmake_package} ${docs} lib/libzemlink.dll.a lib/zemlink.def lib/zemlink.lib)
  foreach(file IN LISTS shipped)
    list(APPEND expected ${file} ${file}.debug)
  endforeach()
  foreach(arch x86 x64)
    set(zip ${PACKAGES}/zemlink-${VERSION}-windows-${arch}.zip)
    if(NOT EXISTS ${zip})
      message(FATAL_ERROR "no ${zip}")
    endif()
    set(root ${WORK}/${arch})
    file(MAKE_DIRECTORY ${root})
    run(unzip -q ${zip} -d ${root})
    files_under(${root} listing)
    expect_files(${arch} "${listing}" "${expected}")
    # Stripped: the debug information is only in the file beside.
    foreach(file IN LISTS shipped)
      file(SIZE ${root}/${file} stripped)
      file(SIZE ${root}/${file}.debug debug)
      if(NOT debug GREATER stripped)
        message(FATAL_ERROR "${arch} ${file}: ${stripped} bytes, its debug information ${debug}")
      endif()
    endforeach()
    if(arch STREQUAL x86)
      set(toolchain ${SOURCE_DIR}/cmake/mingw-i686.cmake)
      set(build ${BUILD_X86})
    else()
      set(toolchain ${SOURCE_DIR}/cmake/mingw-x86_64.cmake)
      set(build ${BUILD_X64})
    endif()
    set(ENV{WINEPREFIX} ${build}/wineprefix)
    run(${SOURCE_DIR}/scripts/wine-run.sh ${root}/bin/zemlink-inspect.exe --version)
    if(NOT out MATCHES "^zemlink-inspect ${VERSION}\r?\n$")
      message(FATAL_ERROR "${arch} zemlink-inspect --version: ${out}")
    endif()
    package_test(${root} ${arch} -DWINDOWS=ON -DTOOLCHAIN=${toolchain} -DRUN=${SOURCE_DIR}/scripts/wine-run.sh)
  endforeach()
else()
  # The .tar.gz: everything, as installed.
  set(tgz ${PACKAGES}/zemlink-${VERSION}-linux-x86_64.tar.gz)
  set(runtime lib/libzemlink.so.${major} lib/libzemlink.so.${VERSION} lib/zemlink/zemlink_standin.so
              lib/zemlink/zemlink_tracer.so bin/zemlink-inspect ${docs})
  set(development ${headers} ${cmake_package} lib/libzemlink.so lib/pkgconfig/zemlink.pc)
  file(MAKE_DIRECTORY ${WORK}/tgz)
  run(${CMAKE_COMMAND} -E chdir ${WORK}/tgz ${CMAKE_COMMAND} -E tar xzf ${tgz})
  file(GLOB top RELATIVE ${WORK}/tgz ${WORK}/tgz/*)
  files_under(${WORK}/tgz/${top} listing)
  expect_files(${tgz} "${listing}" "${runtime};${development}")

  # The .deb packages, each with its own part, unpacked into one root.
  set(root ${WORK}/root)
  foreach(deb "libzemlink${major};runtime" "libzemlink-dev;development")
    list(GET deb 0 name)
    list(GET deb 1 part)
    file(GLOB file ${PACKAGES}/${name}_${VERSION}_*.deb)
    if(NOT file)
      message(FATAL_ERROR "no ${name} package in ${PACKAGES}")
    endif()
    file(REMOVE_RECURSE ${WORK}/one)
    run(dpkg-deb -x ${file} ${WORK}/one)
    files_under(${WORK}/one/usr listing)
    expect_files(${name} "${listing}" "${${part}}")
    run(dpkg-deb -x ${file} ${root})
  endforeach()
  run(dpkg-deb -f ${PACKAGES}/libzemlink-dev_${VERSION}_amd64.deb Depends)
  if(NOT out MATCHES "libzemlink${major} \\(= ${VERSION}\\)")
    message(FATAL_ERROR "libzemlink-dev depends on: ${out}")
  endif()
  # What dpkg and the tools that build packages on ours read: the SONAME the
  # run-time package brings (for dpkg-shlibdeps), ldconfig run on install
  # and removal, a description beyond its first line.
  set(runtime_deb ${PACKAGES}/libzemlink${major}_${VERSION}_amd64.deb)
  run(dpkg-deb -I ${runtime_deb} shlibs)
  if(NOT out STREQUAL "libzemlink ${major} libzemlink${major} (>= ${VERSION})\n")
    message(FATAL_ERROR "libzemlink${major} shlibs: '${out}'")
  endif()
  foreach(script postinst postrm)
    run(dpkg-deb -I ${runtime_deb} ${script})
    if(NOT out MATCHES "\nldconfig\n|\n[ \t]+ldconfig\n")
      message(FATAL_ERROR "libzemlink${major} ${script} runs no ldconfig:\n${out}")
    endif()
  endforeach()
  foreach(name libzemlink${major} libzemlink-dev)
    run(dpkg-deb -f ${PACKAGES}/${name}_${VERSION}_amd64.deb Description)
    if(NOT out MATCHES "^[^\n]+\n [^\n]+")
      message(FATAL_ERROR "${name}: no description beyond its first line: ${out}")
    endif()
  endforeach()
  # Stripped, the debug information in the -dbgsym package.
  foreach(file lib/libzemlink.so.${VERSION} lib/zemlink/zemlink_standin.so lib/zemlink/zemlink_tracer.so
               bin/zemlink-inspect)
    run(readelf -S ${root}/usr/${file})
    if(out MATCHES "\\.debug_info")
      message(FATAL_ERROR "${file} in libzemlink${major} is not stripped")
    endif()
  endforeach()
  if(NOT EXISTS ${PACKAGES}/libzemlink${major}-dbgsym_${VERSION}_amd64.ddeb)
    message(FATAL_ERROR "no libzemlink${major}-dbgsym package")
  endif()
  run(readelf -d ${root}/usr/lib/libzemlink.so.${VERSION})
  if(NOT out MATCHES "SONAME\\)[^\n]*\\[libzemlink\\.so\\.${major}\\]")
    message(FATAL_ERROR "no SONAME libzemlink.so.${major}:\n${out}")
  endif()
  run(${root}/usr/bin/zemlink-inspect --version)
  if(NOT out STREQUAL "zemlink-inspect ${VERSION}\n")
    message(FATAL_ERROR "zemlink-inspect --version: ${out}")
  endif()
  package_test(${root}/usr deb -DCC=cc)
endif()
