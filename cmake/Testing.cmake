enable_testing()
include(GoogleTest)

# vtz_add_test(<name> SOURCES <file>... LINK <target>... [USES_AGENT_PORTS])
# One GoogleTest program. Each of its tests runs in a process of its own, beside other tests.
# The agent's ports are fixed, so a program that uses them runs as a whole and never beside another
# such program.
function(vtz_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "USES_AGENT_PORTS" "" "SOURCES;LINK")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LINK} test_support deps::gmock_main)
    # GoogleTest's macros are slow to optimise, and nothing here measures a test's speed.
    target_compile_options(${name} PRIVATE -O0)
    if(arg_USES_AGENT_PORTS)
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK agent_ports TIMEOUT 600 COST 100)
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 180)
    endif()
endfunction()
