# Sources that Debian does not package come from npm packages: fetched with
# `npm pack` (which never runs install scripts) into a cache outside the
# source tree, checked against a pinned SHA-512 before anything is unpacked,
# and unpacked once per checked tarball.

if(DEFINED ENV{XDG_CACHE_HOME})
  set(_npm_default_cache "$ENV{XDG_CACHE_HOME}/tervalunx")
elseif(DEFINED ENV{HOME})
  set(_npm_default_cache "$ENV{HOME}/.cache/tervalunx")
else()
  set(_npm_default_cache "${CMAKE_BINARY_DIR}/_npm_cache")
endif()
set(NPM_SOURCE_CACHE_DIR "${_npm_default_cache}" CACHE PATH "Where the fetched source tarballs are kept")

# The text of a stamp file, "" when there is none.
function(npm_source_read_stamp path out)
  set(_text "")
  if(EXISTS "${path}")
    file(READ "${path}" _text)
  endif()
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

# npm_source(<name@version> <tarball file name> <sha512 hex> <out var>):
# sets <out var> to the unpacked package folder ("package" inside it).
function(npm_source package tarball sha512 out)
  set(_tarball "${NPM_SOURCE_CACHE_DIR}/${tarball}")
  if(NOT EXISTS "${_tarball}")
    find_program(NPM_EXECUTABLE npm)
    if(NOT NPM_EXECUTABLE)
      message(FATAL_ERROR "npm is needed to fetch the source of ${package}; install npm (Debian package npm)")
    endif()
    file(MAKE_DIRECTORY "${NPM_SOURCE_CACHE_DIR}")
    message(STATUS "Fetching ${package} with npm pack")
    execute_process(
      COMMAND "${NPM_EXECUTABLE}" pack "${package}" --ignore-scripts --pack-destination "${NPM_SOURCE_CACHE_DIR}"
      WORKING_DIRECTORY "${NPM_SOURCE_CACHE_DIR}"
      RESULT_VARIABLE _npm_result OUTPUT_VARIABLE _npm_output ERROR_VARIABLE _npm_output)
    # npm lists the tarball's contents as notices: shown only when it fails.
    if(NOT _npm_result EQUAL 0 OR NOT EXISTS "${_tarball}")
      message(FATAL_ERROR "npm pack ${package} failed (${_npm_result}):\n${_npm_output}")
    endif()
  endif()
  file(SHA512 "${_tarball}" _actual)
  if(NOT _actual STREQUAL sha512)
    file(REMOVE "${_tarball}")
    message(FATAL_ERROR "the tarball ${_tarball} failed its SHA-512 check "
                        "(got ${_actual}); it was removed, nothing was unpacked")
  endif()
  # The stamp holds the hash of the tarball the folder came from, so a folder
  # left by another tarball is never used.
  string(REGEX REPLACE "\\.tgz$" "" _stem "${tarball}")
  set(_unpacked "${NPM_SOURCE_CACHE_DIR}/${_stem}")
  set(_stamp "${_unpacked}/.sha512")
  npm_source_read_stamp("${_stamp}" _stamped)
  if(NOT _stamped STREQUAL sha512)
    file(REMOVE_RECURSE "${_unpacked}")
    file(ARCHIVE_EXTRACT INPUT "${_tarball}" DESTINATION "${_unpacked}")
    file(WRITE "${_stamp}" "${sha512}")
  endif()
  set(${out} "${_unpacked}/package" PARENT_SCOPE)
endfunction()
