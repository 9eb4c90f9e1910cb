# The fuzz build: every library gets libFuzzer's coverage instrumentation and the address and
# undefined-behaviour checks, which end the run at the first report so that libFuzzer keeps the input.
if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14)")
  endif()
  if(VELMORA_SANITIZE)
    message(FATAL_ERROR "VELMORA_FUZZ brings its own sanitizers; leave VELMORA_SANITIZE off")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()
