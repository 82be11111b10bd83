# quarvel_add_test(NAME <name> COMMAND <cmd...> [LABELS ...])
# Registers a ctest test whose Mesa shader cache (and anything else that
# follows XDG_CACHE_HOME, such as openbox) stays inside the build tree.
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
endfunction()

# quarvel_add_gtest(<target> SOURCES ... LIBS ... [LABELS ...] [ARGS ...])
# One GoogleTest executable run as one ctest test (with ARGS, such as a
# filter, when more tests run the same executable).
function(quarvel_add_gtest target)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  quarvel_add_test(NAME ${target} COMMAND ${target} ${T_ARGS} LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT})
endfunction()
