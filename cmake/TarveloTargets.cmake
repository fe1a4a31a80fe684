# One interface target for warnings and one for sanitizers; every target links both.
add_library(tarvelo_warnings INTERFACE)
target_compile_options(tarvelo_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
  $<$<BOOL:${TARVELO_WERROR}>:-Werror>)

add_library(tarvelo_sanitizers INTERFACE)
if(TARVELO_SANITIZE)
  target_compile_options(tarvelo_sanitizers INTERFACE -fsanitize=${TARVELO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(tarvelo_sanitizers INTERFACE -fsanitize=${TARVELO_SANITIZE})
endif()

add_library(tarvelo_build_flags INTERFACE)
target_link_libraries(tarvelo_build_flags INTERFACE tarvelo_warnings tarvelo_sanitizers)

# tarvelo_add_gtest(NAME SOURCES... LIBS ...): one GoogleTest program, registered with ctest.
function(tarvelo_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main tarvelo_build_flags)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}"
    ENVIRONMENT "TARVELO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TARVELO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
