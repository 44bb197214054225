# Runs after each link of the test binary: asks it for its tests and writes their names, one
# "Suite.Test" (or "Instance/Suite.Test/Case") a line, for AddTests.cmake, which CTest reads when it
# starts. Usage: cmake -D TEST_EXECUTABLE=<binary> -D OUTPUT=<file> -P ListTests.cmake
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# The comments after parameterised tests ("  # GetParam() = ...") may hold any character; names hold
# none that CMake's lists treat specially.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;\\]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(names "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
        string(APPEND names "${suite}.${CMAKE_MATCH_1}\n")
    endif()
endforeach()
if(names STREQUAL "")
    message(FATAL_ERROR "${TEST_EXECUTABLE} listed no tests:\n${listing}\n${errors}")
endif()
file(WRITE "${OUTPUT}.new" "${names}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
