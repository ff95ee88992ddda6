# Run by ctest (through the test directory's TEST_INCLUDE_FILES) before it runs anything: lists the cases of
# one GoogleTest executable and writes one ctest test per test suite, whose cases then share one process.
# Cases named in FRESH (Suite.Case, or Suite.* for a whole suite) run one process each instead, labelled
# fresh_process. Called as bq_write_suite_tests(EXECUTABLE .. LABEL .. OUTPUT .. TIMEOUT .. CASE_TIMEOUT ..
# [SHARED SHARED_EXCLUDE regex] [FRESH ...] [ENVIRONMENT ...] [EXECUTOR ...]).
#
# With SHARED, the suites whose names do not match the SHARED_EXCLUDE pattern run as one test named after the
# executable; the others still get a test per suite.

function(bq_suite_escape out text)
  # A bracket argument that the text cannot close.
  set(equals "=")
  while(text MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(bq_write_suite_tests)
  cmake_parse_arguments(ARG "SHARED" "EXECUTABLE;LABEL;OUTPUT;TIMEOUT;CASE_TIMEOUT;SHARED_EXCLUDE"
    "FRESH;ENVIRONMENT;EXECUTOR" ${ARGN})

  execute_process(
    COMMAND ${ARG_EXECUTOR} "${ARG_EXECUTABLE}" --gtest_list_tests
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_error
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_EXECUTABLE} failed (${result}):\n${listing}${listing_error}")
  endif()

  # suites: names in order; cases_<i>: the cases of suite i.
  set(suites "")
  set(count 0)
  # A parameter printed after a case's name may hold brackets or semicolons, which a CMake list would not
  # split; names hold neither.
  string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ][^ ]*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      list(LENGTH suites count)
      set(cases_${count} "")
    elseif(line MATCHES "^  ([^ ]+)")
      list(APPEND cases_${count} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(script "")
  set(shared_suites "")
  set(shared_cases 0)
  set(index 0)
  foreach(suite IN LISTS suites)
    math(EXPR index "${index} + 1")
    set(fresh_cases "")
    set(kept_cases "")
    foreach(case IN LISTS cases_${index})
      list(FIND ARG_FRESH "${suite}.${case}" fresh_case)
      list(FIND ARG_FRESH "${suite}.*" fresh_suite)
      if(fresh_case GREATER -1 OR fresh_suite GREATER -1)
        list(APPEND fresh_cases "${case}")
      else()
        list(APPEND kept_cases "${case}")
      endif()
    endforeach()

    foreach(case IN LISTS fresh_cases)
      bq_suite_escape(name "${suite}.${case}")
      string(APPEND script
        "add_test(${name} ${ARG_EXECUTOR} [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${suite}.${case}]==])\n"
        "set_tests_properties(${name} PROPERTIES LABELS [==[${ARG_LABEL};fresh_process]==]"
        " TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n")
    endforeach()

    list(LENGTH kept_cases kept)
    if(kept EQUAL 0)
      continue()
    endif()
    if(ARG_SHARED AND NOT suite MATCHES "${ARG_SHARED_EXCLUDE}")
      list(APPEND shared_suites "${suite}")
      math(EXPR shared_cases "${shared_cases} + ${kept}")
      continue()
    endif()
    # A filter for the suite's own cases: the fresh ones are left out.
    set(filter "${suite}.*")
    if(fresh_cases)
      list(TRANSFORM fresh_cases PREPEND "${suite}.")
      list(JOIN fresh_cases ":" excluded)
      string(APPEND filter "-${excluded}")
    endif()
    math(EXPR timeout "${ARG_TIMEOUT} + ${kept} * ${ARG_CASE_TIMEOUT}")
    bq_suite_escape(name "${suite}")
    string(APPEND script
      "add_test(${name} ${ARG_EXECUTOR} [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties(${name} PROPERTIES LABELS [==[${ARG_LABEL}]==]"
      " TIMEOUT ${timeout} ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n")
  endforeach()

  if(shared_suites)
    list(TRANSFORM shared_suites APPEND ".*")
    list(JOIN shared_suites ":" filter)
    math(EXPR timeout "${ARG_TIMEOUT} + ${shared_cases} * ${ARG_CASE_TIMEOUT}")
    string(APPEND script
      "add_test([==[${ARG_LABEL}]==] ${ARG_EXECUTOR} [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${ARG_LABEL}]==] PROPERTIES LABELS [==[${ARG_LABEL}]==]"
      " TIMEOUT ${timeout} ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n")
  endif()
  if(script STREQUAL "")
    message(FATAL_ERROR "${ARG_EXECUTABLE} lists no tests")
  endif()
  file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
