# The tests that run against Windows itself, under Wine (the toolchain's
# emulator, tests/wine/wine-run.sh): GoogleTest built for Windows from
# Debian's sources, and one CTest test per test program, since a Wine prefix
# per test case would cost seconds each.
set(TOLVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources (Debian's googletest), built here for Windows")
if(NOT EXISTS ${TOLVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TOLVANE_GOOGLETEST_SOURCE}: "
          "install Debian's googletest (bash tools/setup.sh)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TOLVANE_GOOGLETEST_SOURCE}
                 ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# tolvane_wine_test(NAME TARGET SOURCES... LIBRARIES...): the program TARGET,
# linked statically with GoogleTest and the given libraries, run as the CTest
# test NAME (label wine). The emulator's own deadlines end the session before
# CTest's does.
function(tolvane_wine_test name target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} gtest_main)
  target_link_options(${target} PRIVATE -static)
  add_test(NAME ${name} COMMAND ${target})
  set_tests_properties(${name} PROPERTIES LABELS wine TIMEOUT 900)
endfunction()
