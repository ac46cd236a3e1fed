# The CTest tests of a GoogleTest program: one CTest test per case, whose
# cases run either one to a process or in batches of several to a process.
#
# Starting a test process is not cheap here: the sanitizers set themselves
# up, the GL driver and its libraries are loaded and relocated, and at the
# end the leak checker scans the heap. A batch pays for that once for many
# cases: it runs its cases in one process, which keeps each case's result in
# a file of its own (tests/fixtures/CaseResults.cpp), and each case's CTest
# test reports that result (tests/scripts/test_case_result.sh), so that
# every case still passes, fails or is skipped under its own name. A batch
# fails only when its process does not end as a test program should (a
# crash, a sanitizer's report, a leak); a case that fails fails its own
# test. Asking CTest for one case runs its whole batch first (the batch is
# the case's fixture).
#
# The cases are listed when CTest reads the tests (the program's
# --gtest_list_tests, kept until the program is built again), as
# gtest_discover_tests does in its PRE_TEST mode.
#
#   tessera_add_test_cases(TARGET PREFIX prefix CASES_PER_PROCESS n LAUNCHER command...)
#
# TARGET: the test program; PREFIX: put before each case's name; n: cases
# in one process (1: each case in a process of its own, as before); the
# LAUNCHER runs the program (the test environment).
function(tessera_add_test_cases target)
  cmake_parse_arguments(arg "" "PREFIX;CASES_PER_PROCESS" "LAUNCHER" ${ARGN})
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases")
  set(include_file "${work}/tests.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT "\
set(TESSERA_CASES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(TESSERA_CASES_PREFIX [==[${arg_PREFIX}]==])
set(TESSERA_CASES_PER_PROCESS ${arg_CASES_PER_PROCESS})
set(TESSERA_CASES_LAUNCHER [==[${arg_LAUNCHER}]==])
set(TESSERA_CASES_WORK [==[${work}]==])
set(TESSERA_CASES_SCRIPTS [==[${PROJECT_SOURCE_DIR}/tests/scripts]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TesseraTestCases.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
