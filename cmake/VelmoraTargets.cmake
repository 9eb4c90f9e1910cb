# One static library per area of the source tree, and one GoogleTest program per area of the tests.

set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# velmora_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Every library sees the source root as its include root: #include "framework/core/Logger.h".
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Test programs spend most of their compile time on GoogleTest itself: its headers are parsed once
# into a precompiled header that every test program reuses, and under the sanitizers the test code
# (never the libraries it tests) is optimised at -O1, which AddressSanitizer recommends and which
# halves the code generation of the assertion macros.
set(VELMORA_TEST_OPTIONS ${VELMORA_WARNINGS})
if(VELMORA_SANITIZE)
  # At -O1 GCC 12 reports false maybe-uninitialized warnings inside libstdc++'s <regex>.
  list(APPEND VELMORA_TEST_OPTIONS -O1 -Wno-maybe-uninitialized)
endif()

function(velmora_test_precompiled_headers)
  if(TARGET velmora_test_pch)
    return()
  endif()
  add_library(velmora_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  target_compile_options(velmora_test_pch PRIVATE ${VELMORA_TEST_OPTIONS})
  target_link_libraries(velmora_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(velmora_test_pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <functional> <map> <memory> <string> <string_view> <vector>)
endfunction()

# velmora_test(<name> SOURCES ... DEPS ... [TEST_PREFIX <prefix>] [PROPERTIES ...])
# Each test case runs as its own CTest test, in its own process, so tests that touch process-wide
# state (signal masks, singletons) cannot disturb each other. A prefix tells apart the tests of a
# program that runs the same test sources as another (another GL flavour, another program). Tests never reach a sound card: the
# audio library's null output stands in for it, and a Fatal message never waits in a dialog.
function(velmora_test name)
  cmake_parse_arguments(ARG "" "TEST_PREFIX" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  velmora_test_precompiled_headers()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_TEST_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM velmora_test_pch)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_TEST_PREFIX}"
    PROPERTIES TIMEOUT 120 ENVIRONMENT "ALSOFT_DRIVERS=null" ENVIRONMENT_MODIFICATION "VELMORA_NO_DIALOGS=set:1"
    ${ARG_PROPERTIES})
endfunction()
