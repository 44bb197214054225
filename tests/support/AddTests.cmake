# Read by CTest when it starts (the build folder's tests include file sets the variables below): turns
# the test binary's list of tests into CTest tests.
#
# The tests of one suite run together in one process, as one CTest test named "Suite.*"; the test
# main gives each of them a fresh HOME and the program's process-wide state at its start
# (tests/support/TestIsolation.h). A test keeps a process of its own, under its own name, when its name
# contains "InAWindow" (it gets an X server of its own) or matches a pattern of own-process-tests.txt.
# The window tests that shared-display-tests.txt names share a process and its X server with the
# others of their suite, a few to a process. With QL_TESTS_ONE_PER_PROCESS=1 in the environment every
# test runs in a process of its own.
#
# Set by the includer:
#   QL_TEST_EXECUTABLE   the test binary
#   QL_TEST_NAMES        the file ListTests.cmake wrote after the link
#   QL_OWN_PROCESS_LIST  the own-process patterns
#   QL_SLOW_LIST         the slow tests' patterns: three of a pattern to a process, started first
#   QL_SHARED_DISPLAY_LIST  the window tests' patterns that may share a process and an X server
#   QL_THREADED_LIST     the threaded tests' patterns (threaded-tests.txt)
#   QL_JACK_SERVER_LIST  the patterns of the tests that start a JACK server: each runs alone and holds
#                        the resource lock QL_JACK_SERVER_LOCK
#   QL_JACK_SERVER_LOCK  that lock's name
#   QL_ONLY_THREADED     true in the ThreadSanitizer build: only the tests the threaded patterns match
#   QL_TEST_ENVIRONMENT  the ENVIRONMENT property of every test

# Each test may run this long (seconds): the test main's watchdog ends a process whose test runs
# longer, naming the test. CTest's own limit for the process, a little more than all its tests may
# take, only catches a process that hangs outside of its tests.
set(_ql_timeout 300)
set(_ql_process_margin 60)
# The most tests one process runs (QL_TESTS_PER_PROCESS in CTest's environment overrides it). A
# sanitized process takes one to two seconds of processor time to start and end, more than most
# tests; thirty to a process halves the run's processor time against one test to a process, and
# sixty saves about 7 % more (189 -> 126 processes).
set(_ql_tests_per_process 60)
if(NOT "$ENV{QL_TESTS_PER_PROCESS}" STREQUAL "")
    set(_ql_tests_per_process "$ENV{QL_TESTS_PER_PROCESS}")
endif()

function(_ql_read_patterns file out)
    set(patterns "")
    if(EXISTS "${file}")
        file(STRINGS "${file}" lines)
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
                list(APPEND patterns "${line}")
            endif()
        endforeach()
    endif()
    set(${out} "${patterns}" PARENT_SCOPE)
endfunction()

function(_ql_fail_test name message)
    add_test("${name}" /bin/sh -c "echo \"$1\"; exit 1" sh "${message}")
endfunction()

if(NOT EXISTS "${QL_TEST_NAMES}")
    _ql_fail_test(quellory_tests_NOT_BUILT "The test binary has not been built yet: ${QL_TEST_EXECUTABLE}")
    return()
endif()

set(_ql_environment "${QL_TEST_ENVIRONMENT};QL_TEST_TIMEOUT=${_ql_timeout}")
# A test that holds the JACK server lock is told so; every other one is told that it does not, so that
# starting a server there fails at once instead of now and then beside another server.
string(REPLACE "QL_JACK_LOCK=none" "QL_JACK_LOCK=held" _ql_jack_environment "${_ql_environment}")
_ql_read_patterns("${QL_OWN_PROCESS_LIST}" _ql_own)
_ql_read_patterns("${QL_JACK_SERVER_LIST}" _ql_jack)
_ql_read_patterns("${QL_SLOW_LIST}" _ql_slow)
_ql_read_patterns("${QL_SHARED_DISPLAY_LIST}" _ql_shared_display)
# The most window tests one process runs: each takes a few seconds, and a suite's share still runs
# beside the others.
set(_ql_window_tests_per_process 8)
set(_ql_window_suites "")
_ql_read_patterns("${QL_THREADED_LIST}" _ql_threaded)
set(_ql_each "$ENV{QL_TESTS_ONE_PER_PROCESS}")

file(STRINGS "${QL_TEST_NAMES}" _ql_names)
set(_ql_suites "")
set(_ql_matched "")
foreach(_ql_name IN LISTS _ql_names)
    string(FIND "${_ql_name}" "." _ql_dot)
    string(SUBSTRING "${_ql_name}" 0 ${_ql_dot} _ql_suite)
    if(NOT DEFINED "_ql_all_${_ql_suite}")
        set("_ql_all_${_ql_suite}" 0)
        set("_ql_group_${_ql_suite}" "")
        list(APPEND _ql_suites "${_ql_suite}")
    endif()
    math(EXPR "_ql_all_${_ql_suite}" "${_ql_all_${_ql_suite}} + 1")

    # Every threaded pattern must still name a test, or a renamed test would silently leave the
    # ThreadSanitizer run.
    set(_ql_is_threaded FALSE)
    foreach(_ql_pattern IN LISTS _ql_threaded)
        if(_ql_name MATCHES "${_ql_pattern}")
            set(_ql_is_threaded TRUE)
            list(APPEND _ql_matched "${_ql_pattern}")
        endif()
    endforeach()
    if(QL_ONLY_THREADED AND NOT _ql_is_threaded)
        continue()
    endif()

    set(_ql_alone "${_ql_each}")
    if(_ql_name MATCHES "InAWindow")
        if(NOT _ql_alone)
            foreach(_ql_pattern IN LISTS _ql_shared_display)
                if(_ql_name MATCHES "${_ql_pattern}")
                    set(_ql_alone SHARED)
                endif()
            endforeach()
        endif()
        if(_ql_alone STREQUAL "SHARED")
            if(NOT DEFINED "_ql_windows_${_ql_suite}")
                set("_ql_windows_${_ql_suite}" "")
                list(APPEND _ql_window_suites "${_ql_suite}")
            endif()
            list(APPEND "_ql_windows_${_ql_suite}" "${_ql_name}")
            continue()
        endif()
        set(_ql_alone TRUE)
    endif()
    foreach(_ql_pattern IN LISTS _ql_own)
        if(NOT _ql_alone AND _ql_name MATCHES "${_ql_pattern}")
            set(_ql_alone TRUE)
        endif()
    endforeach()
    set(_ql_starts_jack FALSE)
    foreach(_ql_pattern IN LISTS _ql_jack)
        if(_ql_name MATCHES "${_ql_pattern}")
            set(_ql_starts_jack TRUE)
            set(_ql_alone TRUE)
        endif()
    endforeach()
    # A slow test runs beside the others from the start, not after its suite's other tests in one
    # process, nor last, where it would keep the run going alone: a few of one pattern to a process.
    set(_ql_cost 1)
    set(_ql_slow_index 0)
    foreach(_ql_pattern IN LISTS _ql_slow)
        math(EXPR _ql_slow_index "${_ql_slow_index} + 1")
        if(_ql_name MATCHES "${_ql_pattern}")
            set(_ql_cost 1000)
            if(NOT _ql_alone)
                list(APPEND "_ql_slow_${_ql_slow_index}" "${_ql_name}")
                set(_ql_alone SLOW)
            endif()
        endif()
    endforeach()
    if(_ql_alone STREQUAL "SLOW")
        continue()
    endif()

    if(_ql_alone)
        add_test("${_ql_name}" "${QL_TEST_EXECUTABLE}" "--gtest_filter=${_ql_name}")
        math(EXPR _ql_limit "${_ql_timeout} + ${_ql_process_margin}")
        if(_ql_starts_jack)
            set_tests_properties("${_ql_name}" PROPERTIES TIMEOUT ${_ql_limit} COST ${_ql_cost} ENVIRONMENT "${_ql_jack_environment}"
                                 RESOURCE_LOCK "${QL_JACK_SERVER_LOCK}")
        else()
            set_tests_properties("${_ql_name}" PROPERTIES TIMEOUT ${_ql_limit} COST ${_ql_cost} ENVIRONMENT "${_ql_environment}")
        endif()
    else()
        list(APPEND "_ql_group_${_ql_suite}" "${_ql_name}")
    endif()
endforeach()

# One CTest test: `name` runs the tests `filter` names (`size` of them) in one process.
# `cost`, when given, orders it among the others instead of its size.
function(_ql_add_process name filter size)
    math(EXPR limit "${_ql_timeout} * ${size} + ${_ql_process_margin}")
    add_test("${name}" "${QL_TEST_EXECUTABLE}" "--gtest_filter=${filter}")
    # The larger groups start first, so that no long one is left running alone at the end.
    set(cost ${size})
    if(ARGC GREATER 3)
        set(cost ${ARGV3})
    endif()
    set_tests_properties("${name}" PROPERTIES TIMEOUT ${limit} COST ${cost} ENVIRONMENT "${_ql_environment}")
endfunction()

# Cuts `tests` into processes of at most `most` tests of about equal size, named after `name`.
function(_ql_add_parts name tests most)
    set(cost ${ARGN})
    list(LENGTH tests count)
    math(EXPR parts "(${count} + ${most} - 1) / ${most}")
    set(first 0)
    foreach(part RANGE 1 ${parts})
        math(EXPR size "(${count} * ${part}) / ${parts} - ${first}")
        list(SUBLIST tests ${first} ${size} these)
        math(EXPR first "${first} + ${size}")
        string(REPLACE ";" ":" filter "${these}")
        if(parts GREATER 1)
            _ql_add_process("${name} (${part} of ${parts})" "${filter}" ${size} ${cost})
        elseif(size EQUAL 1)
            _ql_add_process("${these}" "${filter}" 1 ${cost})
        else()
            _ql_add_process("${name}" "${filter}" ${size} ${cost})
        endif()
    endforeach()
endfunction()

# The slow tests, three of one pattern to a process (the tests of one value of the first parameter
# come one after another).
set(_ql_slow_index 0)
foreach(_ql_pattern IN LISTS _ql_slow)
    math(EXPR _ql_slow_index "${_ql_slow_index} + 1")
    if(DEFINED "_ql_slow_${_ql_slow_index}")
        set(_ql_tests "${_ql_slow_${_ql_slow_index}}")
        list(GET _ql_tests 0 _ql_first_name)
        string(FIND "${_ql_first_name}" "." _ql_dot)
        string(SUBSTRING "${_ql_first_name}" 0 ${_ql_dot} _ql_suite)
        _ql_add_parts("${_ql_suite}.* slow" "${_ql_tests}" 3 1000)
    endif()
endforeach()

# Small suites share a process, up to the same number of tests, so that a run starts far fewer
# sanitized processes; a process's name lists its suites, so `ctest -R Suite` still finds each.
set(_ql_pack_names "")
set(_ql_pack_filters "")
set(_ql_pack_size 0)
macro(_ql_flush_pack)
    if(_ql_pack_size GREATER 0)
        string(REPLACE ";" " " _ql_name_text "${_ql_pack_names}")
        string(REPLACE ";" ":" _ql_filter_text "${_ql_pack_filters}")
        _ql_add_process("${_ql_name_text}" "${_ql_filter_text}" ${_ql_pack_size})
    endif()
    set(_ql_pack_names "")
    set(_ql_pack_filters "")
    set(_ql_pack_size 0)
endmacro()

foreach(_ql_suite IN LISTS _ql_suites)
    set(_ql_group "${_ql_group_${_ql_suite}}")
    list(LENGTH _ql_group _ql_count)
    if(_ql_count EQUAL 0)
        continue()
    endif()
    # The whole suite by its pattern; part of it by the names.
    if(_ql_count EQUAL _ql_all_${_ql_suite})
        set(_ql_whole "${_ql_suite}.*")
    else()
        string(REPLACE ";" ":" _ql_whole "${_ql_group}")
    endif()
    if(_ql_count LESS _ql_tests_per_process)
        math(EXPR _ql_after "${_ql_pack_size} + ${_ql_count}")
        if(_ql_after GREATER _ql_tests_per_process)
            _ql_flush_pack()
        endif()
        list(APPEND _ql_pack_names "${_ql_suite}.*")
        list(APPEND _ql_pack_filters "${_ql_whole}")
        math(EXPR _ql_pack_size "${_ql_pack_size} + ${_ql_count}")
        continue()
    endif()
    # A large suite is cut into parts of about equal size, processes of their own, so that its slow
    # tests still run beside each other.
    _ql_add_parts("${_ql_suite}.*" "${_ql_group}" ${_ql_tests_per_process})
endforeach()
_ql_flush_pack()

# The window tests that share a display: a few of one suite to a process, whose filter names each of
# them (so the process starts its own X server).
foreach(_ql_suite IN LISTS _ql_window_suites)
    _ql_add_parts("${_ql_suite}.* in a window" "${_ql_windows_${_ql_suite}}" ${_ql_window_tests_per_process})
endforeach()

set(_ql_unmatched "")
foreach(_ql_pattern IN LISTS _ql_threaded)
    list(FIND _ql_matched "${_ql_pattern}" _ql_found)
    if(_ql_found EQUAL -1)
        string(APPEND _ql_unmatched " '${_ql_pattern}'")
    endif()
endforeach()
if(NOT _ql_unmatched STREQUAL "")
    _ql_fail_test(ThreadedTests.EveryPatternNamesATest
                  "tests/support/threaded-tests.txt: no test of ${QL_TEST_EXECUTABLE} matches${_ql_unmatched}")
endif()
