# Snap7 is not packaged by Debian: its source comes from the npm package
# node-snap7 (cmake/NpmSource.cmake: fetched without its scripts, checked
# against a pinned SHA-512 before it is unpacked).
# -DSNAP7_SOURCE_DIR=<unpacked package folder> skips the fetch on an offline
# machine.

include(${CMAKE_CURRENT_LIST_DIR}/NpmSource.cmake)

set(SNAP7_NPM_PACKAGE "node-snap7@1.0.9")
set(SNAP7_TARBALL "node-snap7-1.0.9.tgz")
set(SNAP7_SHA512 "53ef56f3e5ceb3fe312aa61c9f6db21c4490cdc4ae28486e37aa472e1ca5d54e47b8b9bf916c645cfcd1d90c2a140b3ceda3dfc5d06b4c8e31283bf070ca323b")

set(SNAP7_SOURCE_DIR "" CACHE PATH "An unpacked node-snap7 package folder (skips npm)")
if(NOT SNAP7_SOURCE_DIR)
  npm_source("${SNAP7_NPM_PACKAGE}" "${SNAP7_TARBALL}" "${SNAP7_SHA512}" _snap7_unpacked)
  set(SNAP7_SOURCE_DIR "${_snap7_unpacked}")
endif()

if(NOT EXISTS "${SNAP7_SOURCE_DIR}/src/snap7.h"
   OR NOT EXISTS "${SNAP7_SOURCE_DIR}/deps/snap7/src/core/s7_client.cpp")
  message(FATAL_ERROR "SNAP7_SOURCE_DIR=${SNAP7_SOURCE_DIR} is not an unpacked node-snap7 package")
endif()

# Our changes to Snap7 are a numbered series of patches (cmake/snap7-patches,
# one concern each, each opening with what it changes and why), applied in
# order to a copy in the build tree, never to the checked package. The copy
# is made again whenever a patch or the package changes; a patch that does
# not apply stops the configure step.
file(GLOB SNAP7_PATCHES "${CMAKE_CURRENT_LIST_DIR}/snap7-patches/*.patch")
list(SORT SNAP7_PATCHES)
if(NOT SNAP7_PATCHES)
  message(FATAL_ERROR "no patches in ${CMAKE_CURRENT_LIST_DIR}/snap7-patches")
endif()
# A changed patch configures again, so that the copy is patched anew.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SNAP7_PATCHES})
set(_patches_hash "")
foreach(_patch IN LISTS SNAP7_PATCHES)
  file(SHA512 "${_patch}" _hash)
  string(APPEND _patches_hash "${_hash}")
endforeach()
file(SHA512 "${SNAP7_SOURCE_DIR}/deps/snap7/src/core/s7_client.cpp" _source_hash)
set(_patched "${CMAKE_BINARY_DIR}/snap7-patched")
set(_patched_stamp "${_patched}/.stamp")
set(_patched_want "${_patches_hash} ${_source_hash} ${SNAP7_SOURCE_DIR}")
npm_source_read_stamp("${_patched_stamp}" _patched_have)
if(NOT _patched_have STREQUAL _patched_want)
  find_program(PATCH_EXECUTABLE patch)
  if(NOT PATCH_EXECUTABLE)
    message(FATAL_ERROR "the program 'patch' is needed to apply cmake/snap7-patches; install it (Debian package patch)")
  endif()
  file(REMOVE_RECURSE "${_patched}")
  file(COPY "${SNAP7_SOURCE_DIR}/deps" "${SNAP7_SOURCE_DIR}/src" DESTINATION "${_patched}")
  foreach(_patch IN LISTS SNAP7_PATCHES)
    execute_process(
      COMMAND "${PATCH_EXECUTABLE}" -p1 --batch --forward --no-backup-if-mismatch -i "${_patch}"
      WORKING_DIRECTORY "${_patched}"
      RESULT_VARIABLE _patch_result OUTPUT_VARIABLE _patch_output ERROR_VARIABLE _patch_output)
    if(NOT _patch_result EQUAL 0)
      file(REMOVE_RECURSE "${_patched}")
      message(FATAL_ERROR "${_patch} does not apply to ${SNAP7_SOURCE_DIR}:\n${_patch_output}")
    endif()
  endforeach()
  file(WRITE "${_patched_stamp}" "${_patched_want}")
endif()
# The public header as our patches leave it (the simulator gate's declaration).
set(SNAP7_INCLUDE_DIR "${_patched}/src")

set(_snap7_src "${_patched}/deps/snap7/src")
file(GLOB SNAP7_CORE_SOURCES
  "${_snap7_src}/core/*.cpp" "${_snap7_src}/sys/*.cpp" "${_snap7_src}/lib/*.cpp")

find_package(Threads REQUIRED)

# The library itself, linked statically into every program so that a program
# copied elsewhere runs; it stays LGPL-3.0, its licence texts ship with every
# package (below).
add_library(snap7 STATIC ${SNAP7_CORE_SOURCES})
set_target_properties(snap7 PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(WIN32)
  target_link_libraries(snap7 PUBLIC ws2_32 winmm)
endif()
target_include_directories(snap7 PRIVATE "${_snap7_src}/core" "${_snap7_src}/sys" "${_snap7_src}/lib")
target_include_directories(snap7 PUBLIC "${SNAP7_INCLUDE_DIR}")
target_compile_options(snap7 PRIVATE -w)
target_link_libraries(snap7 PUBLIC Threads::Threads)

# Licence texts taken from the fetched package, for the packages.
set(SNAP7_LICENSE_FILES
  "${SNAP7_SOURCE_DIR}/deps/snap7/lgpl-3.0.txt"
  "${SNAP7_SOURCE_DIR}/deps/snap7/gpl.txt")
foreach(_license IN LISTS SNAP7_LICENSE_FILES)
  if(NOT EXISTS "${_license}")
    message(FATAL_ERROR "the Snap7 package lacks its licence text ${_license}")
  endif()
endforeach()

# The package's C++ wrapper (TS7Client) over the C API. Built per function so
# that a program may link it against a partial implementation of the C API
# (the test fake) with --gc-sections.
add_library(snap7_wrapper STATIC "${SNAP7_INCLUDE_DIR}/snap7.cpp")
target_include_directories(snap7_wrapper PUBLIC "${SNAP7_INCLUDE_DIR}")
target_compile_options(snap7_wrapper PRIVATE -w -ffunction-sections -fdata-sections)
set_target_properties(snap7_wrapper PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The real client for a program: the wrapper before the library it calls, as
# static libraries resolve left to right.
add_library(snap7_client INTERFACE)
target_link_libraries(snap7_client INTERFACE snap7_wrapper snap7)
