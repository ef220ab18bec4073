# One ctest test per GoogleTest suite of a test program, a large suite in slices.
#
# A test process loads the two libraries, starts Qt and makes its data folder; at one process per case that
# start-up was most of the test run. A suite shares its fixture and runs in one process; a failure is still
# reported by name (the suite's test in ctest, the case in its output), and a slice of at most
# TAMEIO_TEST_SLICE cases keeps each process well inside its time-out.
set(TAMEIO_TEST_SLICE 8 CACHE STRING "Most test cases run by one test process")
# A net for a hung process, not a budget: on a busy machine a slice of heavy cases (whole catalogues written)
# takes several times what it takes on a quiet one.
set(TAMEIO_TEST_TIMEOUT 900 CACHE STRING "Seconds a test process may take")

set(_tameio_list_suites_script ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)

# The suites are listed when the program is linked (the program lists them itself); ctest reads the list
# when it starts.
function(tameio_add_test_suites target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  list(JOIN ARG_ENVIRONMENT "|" environment)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D PROGRAM=$<TARGET_FILE:${target}>
      -D NAME=${target}
      -D OUTPUT=${list_file}
      -D SLICE=${TAMEIO_TEST_SLICE}
      -D TIMEOUT=${TAMEIO_TEST_TIMEOUT}
      "-DENVIRONMENT=${environment}"
      -P ${_tameio_list_suites_script}
    BYPRODUCTS ${list_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  # A program that was not built yet shows as one failing test rather than none.
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
