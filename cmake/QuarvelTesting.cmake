# The compiler cache the tree builds with. It would follow XDG_CACHE_HOME
# too, into an empty cache, and a test that builds the programs again
# (scripts/show's) would compile everything where this tree has just
# compiled the same sources with the same flags.
if(QUARVEL_CCACHE)
  execute_process(COMMAND ${QUARVEL_CCACHE} --get-config cache_dir
    OUTPUT_VARIABLE quarvel_ccache_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE quarvel_ccache_status)
  if(NOT quarvel_ccache_status EQUAL 0)
    set(quarvel_ccache_dir "")
  endif()
endif()

# quarvel_add_test(NAME <name> COMMAND <cmd...> [LABELS ...])
# Registers a ctest test whose Mesa shader cache (and anything else that
# follows XDG_CACHE_HOME, such as openbox) stays inside the build tree; the
# compiler cache stays the tree's own.
function(quarvel_add_test)
  # Mesa creates only the last folder of its cache path, and says so on
  # stderr when it cannot.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cache/mesa)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "COMMAND;LABELS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/cache;MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/cache/mesa")
  if(quarvel_ccache_dir)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT CCACHE_DIR=${quarvel_ccache_dir})
  endif()
endfunction()

# GoogleTest's header, parsed once for every test of the tree: a third of a
# test source's compile time. The host compiles with the tests' own flags
# (no optimisation) so that its header fits them all.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/gtest_pch.cpp CONTENT "")
add_library(quarvel_gtest_pch STATIC ${CMAKE_BINARY_DIR}/gtest_pch.cpp)
target_compile_options(quarvel_gtest_pch PRIVATE -O0 -U_FORTIFY_SOURCE)
target_link_libraries(quarvel_gtest_pch PRIVATE GTest::gtest)
target_precompile_headers(quarvel_gtest_pch PRIVATE <gtest/gtest.h>)

# quarvel_add_gtest(<target> SOURCES ... LIBS ... [LABELS ...] [ARGS ...])
# One GoogleTest executable run as one ctest test (with ARGS, such as a
# filter, when more tests run the same executable). It is also built by the
# target tests_<label> of each of its labels, so a tree that runs only some
# labels (the sanitizer tree of scripts/test) builds only what they need;
# what a test runs besides itself comes with its own dependencies. A
# "window" test also gets the check every program it starts on a session
# must pass (no X error left unhandled; harness/window_test_checks.cpp).
#
# A test's own sources are compiled without optimisation: they are the
# oracle, not the code under test (the libraries they link keep the build's
# flags), and GoogleTest's templates take about twice as long to optimise as
# to compile, three times as long under the sanitizers. Without the
# optimiser glibc fortifies nothing and says so, so the hardening's
# fortified calls are left out of them.
function(quarvel_add_gtest target)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_compile_options(${target} PRIVATE -O0 -U_FORTIFY_SOURCE -Winvalid-pch)
  target_precompile_headers(${target} REUSE_FROM quarvel_gtest_pch)
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if("window" IN_LIST T_LABELS)
    target_link_libraries(${target} PRIVATE window_test_checks)
  endif()
  quarvel_add_test(NAME ${target} COMMAND ${target} ${T_ARGS} LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT})
  foreach(label ${T_LABELS})
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    add_dependencies(tests_${label} ${target})
  endforeach()
endfunction()
