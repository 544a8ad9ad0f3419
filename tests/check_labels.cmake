# Fails when a test carries none of the labels the README names, so that
# `ctest -L unit` stays the quick loop and no test falls outside every label.
# cmake -DCTEST=<ctest> -DBUILD_DIR=<dir> -P check_labels.cmake
execute_process(
    COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N -LE "^(unit|ui|program|package|slow)$"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests:\n${listing}")
endif()
if(NOT listing MATCHES "Total Tests: ([0-9]+)")
    message(FATAL_ERROR "no test count in ctest's listing:\n${listing}")
endif()
if(NOT CMAKE_MATCH_1 EQUAL 0)
    message(FATAL_ERROR "tests without a label (unit, ui, program, package or slow):\n${listing}")
endif()
