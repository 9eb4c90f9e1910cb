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

# velmora_test(<name> SOURCES ... DEPS ... [PROPERTIES ...])
# Each test case runs as its own CTest test, in its own process, so tests that touch process-wide
# state (signal masks, singletons) cannot disturb each other. Tests never reach a sound card: the
# audio library's null output stands in for it, and a Fatal message never waits in a dialog.
function(velmora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "ALSOFT_DRIVERS=null" ENVIRONMENT_MODIFICATION "VELMORA_NO_DIALOGS=set:1"
    ${ARG_PROPERTIES})
endfunction()
