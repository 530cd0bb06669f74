enable_testing()
include(GoogleTest)

# vtz_add_test(<name> SOURCES <file>... LINK <target>... [USES_AGENT_PORTS] [ZONED "<test> <zone>..."...])
# One GoogleTest program. Each of its tests runs in a process of its own, beside other tests. On Windows
# its heap is the checked one of tests/support.
# The agent's ports are fixed, so a program that uses them runs as a whole and never beside another
# such program.
# A process of its own for each test hides what a test leaves behind in its process, so the other
# programs are also run whole, twice over, as a developer runs them by hand or with --gtest_repeat:
# the test <name>.Whole, labelled "whole", which scripts/test runs after the others, never beside them.
# Windows' time zone is the machine's, and Wine takes it from TZ when a process starts. A test whose
# expectations are written for some zones is named after ZONED, in one argument with its zones: it runs only
# in processes of its own, <test>@<zone>, one for each zone with TZ set to it, and the other runs of the
# program leave it out. <test> is a GoogleTest filter, a pattern such as Suite.Name* included. One argument
# for each test keeps a second test from being read as a zone of the first, and a test without a zone, which
# would run nowhere, stops the configuration.
# A test that stops making progress ends its program before the runner's limit (test_main.cpp): the
# programs that run whole for their ports, whose tests may take minutes, are given half of theirs.
function(vtz_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "USES_AGENT_PORTS" "" "SOURCES;LINK;ZONED")
    if("ZONED" IN_LIST arg_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "${name}: ZONED names no test")
    endif()
    add_executable(${name} ${arg_SOURCES})
    if(WIN32)
        target_link_libraries(${name} PRIVATE ${arg_LINK} test_support test_main checked_heap)
    else()
        target_link_libraries(${name} PRIVATE ${arg_LINK} test_support deps::gmock_main)
    endif()
    set(zoned "")
    foreach(entry IN LISTS arg_ZONED)
        string(REGEX MATCHALL "[^ ]+" zones "${entry}")
        list(POP_FRONT zones test)
        if(NOT zones)
            message(FATAL_ERROR "${name}: the zoned test \"${test}\" names no zone, so it would run nowhere")
        endif()
        list(APPEND zoned ${test})
        foreach(zone IN LISTS zones)
            add_test(NAME ${test}@${zone}
                COMMAND bash "${PROJECT_SOURCE_DIR}/tests/support/run_zoned.sh" ${test}
                        ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
            set_tests_properties(${test}@${zone} PROPERTIES ENVIRONMENT TZ=${zone} TIMEOUT 180)
            if(arg_USES_AGENT_PORTS)
                set_tests_properties(${test}@${zone} PROPERTIES RESOURCE_LOCK agent_ports)
            endif()
        endforeach()
    endforeach()
    set(others "")  # The filter of all but the zoned tests. An empty --gtest_filter would choose no test.
    set(only_others "")
    if(zoned)
        list(JOIN zoned : others)
        set(others -${others})
        set(only_others --gtest_filter=${others})
    endif()
    if(arg_USES_AGENT_PORTS)
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --watchdog_s=300 ${only_others})
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK agent_ports TIMEOUT 600 COST 100)
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${others}"
            PROPERTIES TIMEOUT 180)
        add_test(NAME ${name}.Whole COMMAND ${name} --gtest_brief=1 --gtest_repeat=2 ${only_others})
        set_tests_properties(${name}.Whole PROPERTIES LABELS whole TIMEOUT 600)
    endif()
endfunction()

# vtz_add_script_test(<name> SCRIPT <file> PROGRAM <name> LINK <target>...)
# For a check by a Linux tool of what the product wrote. The bash script runs in an empty folder of its
# own; its arguments are the command that starts the Windows program, which is built from <name>.cpp and
# has the checked heap.
function(vtz_add_script_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT;PROGRAM" "LINK")
    add_executable(${arg_PROGRAM} ${arg_PROGRAM}.cpp)
    target_link_libraries(${arg_PROGRAM} PRIVATE ${arg_LINK} test_support $<$<BOOL:${WIN32}>:checked_heap>)
    add_test(NAME ${name}
        COMMAND bash "${PROJECT_SOURCE_DIR}/tests/support/run_script.sh" "${CMAKE_CURRENT_SOURCE_DIR}/${arg_SCRIPT}"
                ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${arg_PROGRAM}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 180)
endfunction()
