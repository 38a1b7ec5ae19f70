# Checks the direction of includes and links between the layers:
#   cmake -DSOURCE_DIR=<tree> [-DBUILD_DIR=<build>] -P tests/check_layers.cmake
# (ctest runs it as layer_direction). Each folder may include only the
# folders listed for it; with BUILD_DIR, whirl-record and the unit tests must
# not link SDL2 or X11 (their link lines in the build's makefiles).

cmake_minimum_required(VERSION 3.20)

# folder : the folders its sources may include from (besides its own)
set(allowed
  "machine:"
  "runtime:machine host/host.h"
  "programs:runtime machine"
  "host/common:host/host.h machine"
  "host/posix:host/host.h host/common machine"
  "host/windows:host/host.h host/common machine"
  "host/null:host/host.h"
  "frontends:frontends host/host.h host/common/setting_table.h host/common/known_terminals.h host/posix host/windows machine"
  "web:web host/host.h host/common/setting_table.h machine"
  "tools/record:tools/record programs runtime machine host/posix/replace_file.h"
  "tools/setting_docs:host/common/setting_docs.h")

set(failures "")
foreach(rule IN LISTS allowed)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(LENGTH parts n)
  set(ok "${folder}")
  if(n GREATER 1)
    list(GET parts 1 more)
    string(REPLACE " " ";" more "${more}")
    list(APPEND ok ${more})
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" path "${line}")
      set(fine FALSE)
      foreach(prefix IN LISTS ok)
        string(LENGTH "${prefix}" plen)
        string(SUBSTRING "${path}" 0 ${plen} head)
        if(head STREQUAL prefix)
          set(fine TRUE)
        endif()
      endforeach()
      if(NOT fine)
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${source}")
        string(APPEND failures "  ${rel} includes ${path}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# host/posix and host/windows must not call into frontends/: no symbol the
# front-ends define is named there (the display driver tells the process
# what it must know).
file(GLOB posix_sources "${SOURCE_DIR}/host/posix/*.cpp" "${SOURCE_DIR}/host/windows/*.cpp")
foreach(source IN LISTS posix_sources)
  file(STRINGS "${source}" calls REGEX "(displayLost|noteOpenFailure|platform::|k[A-Z][a-z]+Frontend)")
  if(calls)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${source}")
    string(APPEND failures "  ${rel} calls into frontends/\n")
  endif()
endforeach()

# The environment is read in one place a host: its settings reader
# (host/posix/settings.cpp, host/windows/settings.cpp, the page's host);
# everything else gets typed settings through host::settings().
set(readers host/posix/settings.cpp host/windows/settings.cpp web/host_web.cpp)
file(GLOB_RECURSE product_sources
  "${SOURCE_DIR}/machine/*.cpp" "${SOURCE_DIR}/machine/*.h" "${SOURCE_DIR}/runtime/*.cpp" "${SOURCE_DIR}/runtime/*.h"
  "${SOURCE_DIR}/programs/*.cpp" "${SOURCE_DIR}/programs/*.h" "${SOURCE_DIR}/host/*.cpp" "${SOURCE_DIR}/host/*.h"
  "${SOURCE_DIR}/frontends/*.cpp" "${SOURCE_DIR}/frontends/*.h" "${SOURCE_DIR}/web/*.cpp" "${SOURCE_DIR}/web/*.h")
foreach(source IN LISTS product_sources)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${source}")
  if(rel IN_LIST readers)
    continue()
  endif()
  file(STRINGS "${source}" reads REGEX "getenv *\\(|GetEnvironmentVariable|[^_]environ\\b")
  if(reads)
    string(APPEND failures "  ${rel} reads the environment (only the settings readers do)\n")
  endif()
endforeach()

if(BUILD_DIR)
  foreach(target whirl-record whirl_unit_tests whirl_bench)
    file(GLOB_RECURSE link_files "${BUILD_DIR}/*/${target}.dir/link.txt")
    foreach(link IN LISTS link_files)
      file(READ "${link}" line)
      if(line MATCHES "SDL2|X11")
        string(APPEND failures "  ${target} links SDL2 or X11\n")
      endif()
    endforeach()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "Layer direction broken:\n${failures}")
endif()
message(STATUS "Layers: includes and links point downwards")
