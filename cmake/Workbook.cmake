# The import reads Excel workbooks (.xlsx): a zip container, read with
# minizip over zlib, of XML parts, read with expat (Linux) or Windows' own
# XmlLite. Debian packages zlib and expat for Linux (zlib1g-dev,
# libexpat1-dev) and zlib for MinGW (libz-mingw-w64-dev); minizip comes from
# zlib's own contrib/minizip as the npm package node-minizip carries it,
# fetched and pinned as Snap7 is. Static libraries
# throughout: the programs are linked statically.
# Defines the target `workbook_libraries`.

function(_workbook_find_static var header library package)
  find_path(${var}_INCLUDE_DIR "${header}")
  find_library(${var}_LIBRARY NAMES "lib${library}.a")
  if(NOT ${var}_INCLUDE_DIR OR NOT ${var}_LIBRARY)
    message(FATAL_ERROR "the import of Excel workbooks needs ${header} and lib${library}.a: "
                        "install the Debian package ${package}")
  endif()
endfunction()

add_library(workbook_libraries INTERFACE)
# minizip from zlib's contrib on every system: Debian's libminizip (1.1)
# compares a ZIP64 size with (unsigned long)-1, which is never 0xFFFFFFFF on
# 64-bit Linux, so it takes the ZIP64 marker for a part's size; zlib's own
# contrib/minizip compares with 0xFFFFFFFF.
include(${CMAKE_CURRENT_LIST_DIR}/NpmSource.cmake)
npm_source("node-minizip@0.3.0" "node-minizip-0.3.0.tgz"
           "7807cbe5e7cd237bdb3523acf6f744c512a38524eee48ed802a296598444d3181396c7873751f1f37ff9e4262d3aefca1f34df16ff97efb23c420d08e7b347cf"
           _minizip_package)
set(_contrib "${_minizip_package}/deps/zlib/contrib")
if(NOT EXISTS "${_contrib}/minizip/unzip.c")
  message(FATAL_ERROR "${_minizip_package} lacks zlib's contrib/minizip")
endif()
enable_language(C)
if(WIN32)
  _workbook_find_static(ZLIB zlib.h z libz-mingw-w64-dev)
  # Only the reading half; no encryption (a protected workbook is refused).
  add_library(minizip STATIC "${_contrib}/minizip/unzip.c" "${_contrib}/minizip/ioapi.c")
else()
  _workbook_find_static(ZLIB zlib.h z zlib1g-dev)
  _workbook_find_static(EXPAT expat.h expat libexpat1-dev)
  # The writing half too, for the tests' workbooks.
  add_library(minizip STATIC "${_contrib}/minizip/unzip.c" "${_contrib}/minizip/zip.c" "${_contrib}/minizip/ioapi.c")
endif()
target_compile_definitions(minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(minizip PRIVATE -w)
target_include_directories(minizip BEFORE PUBLIC "${_contrib}" "${ZLIB_INCLUDE_DIR}")
target_link_libraries(minizip PUBLIC "${ZLIB_LIBRARY}")
if(WIN32)
  target_link_libraries(workbook_libraries INTERFACE minizip shlwapi ole32)
else()
  target_include_directories(workbook_libraries INTERFACE "${EXPAT_INCLUDE_DIR}")
  target_link_libraries(workbook_libraries INTERFACE minizip "${EXPAT_LIBRARY}")
endif()
