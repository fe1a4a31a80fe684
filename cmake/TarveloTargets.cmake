# One interface target for warnings and one for sanitizers; every target links both.
add_library(tarvelo_warnings INTERFACE)
target_compile_options(tarvelo_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wimplicit-fallthrough -Wswitch-enum
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
  $<$<BOOL:${TARVELO_WERROR}>:-Werror>)

# For the test sources, which are compiled with precompiled headers. At -O2 GCC 12 reports the
# memcpy inside std::string's concatenation as out of bounds or overflowing where it is inlined,
# a false positive that it hides while the standard headers are parsed as system headers but not
# when they come from a precompiled header. The tests run under AddressSanitizer too, which
# finds real out-of-bounds accesses.
set(TARVELO_PCH_WARNING_FLAGS
  "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow>")

add_library(tarvelo_sanitizers INTERFACE)
if(TARVELO_SANITIZE)
  target_compile_options(tarvelo_sanitizers INTERFACE -fsanitize=${TARVELO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(tarvelo_sanitizers INTERFACE -fsanitize=${TARVELO_SANITIZE})
endif()
if(TARVELO_BUILD_FUZZ)
  # The libraries under a fuzzer give it coverage and are checked by the same sanitizers.
  target_compile_options(tarvelo_sanitizers INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(tarvelo_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

add_library(tarvelo_build_flags INTERFACE)
target_link_libraries(tarvelo_build_flags INTERFACE tarvelo_warnings tarvelo_sanitizers)

# tarvelo_add_gtest(NAME SOURCES... LIBS ... [LABELS ...]): one GoogleTest program, registered
# with ctest. Programs labelled `threads` also join the `threaded-tests` target, which is all the
# ThreadSanitizer build compiles. Its sources get the precompiled GoogleTest headers
# (tests/CMakeLists.txt).
function(tarvelo_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main tarvelo_build_flags)
  target_precompile_headers(${name} REUSE_FROM tarvelo-gtest-pch)
  target_compile_options(${name} PRIVATE "${TARVELO_PCH_WARNING_FLAGS}")
  include(GoogleTest)
  # The environment travels through a launcher: discovery would split an ENVIRONMENT list.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;TARVELO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TARVELO_SOURCE_DIR=${CMAKE_SOURCE_DIR};${PROJECT_SOURCE_DIR}/tests/support/run-isolated.sh;${CMAKE_BINARY_DIR}/test-runtime")
  if("threads" IN_LIST ARG_LABELS)
    add_dependencies(threaded-tests ${name})
  endif()
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# tarvelo_add_fuzzer(NAME SOURCES... LIBS... CORPUS dir [DICT file]): a libFuzzer target. With
# TARVELO_BUILD_FUZZ (clang) it is a real fuzzer, run with the dictionary when one is given;
# otherwise the same entry point is linked with a replay driver and ctest runs it over the
# committed corpus.
function(tarvelo_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarvelo_build_flags)
  if(TARVELO_BUILD_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    # `fuzzers` builds them all; fuzzers.tsv tells scripts/test.sh where each one's corpus and
    # dictionary (if any) are.
    add_dependencies(fuzzers ${name})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.tsv "${name}\t${ARG_CORPUS}\t${ARG_DICT}\n")
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    if(TARVELO_BUILD_TESTS)
      add_test(NAME fuzz_replay.${name} COMMAND ${name} ${ARG_CORPUS})
    endif()
  endif()
endfunction()
