option(VTZ_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

include(${CMAKE_CURRENT_LIST_DIR}/CodeGeneration.cmake)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${VTZ_WARNINGS_AS_ERRORS})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

# Log records name their source themselves; no path of the build machine belongs in a binary.
add_compile_options(-Wall -Wextra -Wshadow "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    # Nothing may depend on MinGW's own runtime DLLs.
    add_link_options(-static)
    set(CMAKE_SHARED_LIBRARY_PREFIX "")
endif()

# vtz_link_runtime(): links src/runtime into every program and DLL that the project defines, its stand-ins,
# tests and benchmark included. Called once all targets exist.
function(vtz_link_runtime)
    set(folders "${PROJECT_SOURCE_DIR}")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
                target_link_libraries(${target} PRIVATE runtime)
            endif()
        endforeach()
    endwhile()
endfunction()

# vtz_add_library(<name> SOURCES <file>... [PUBLIC <target>...] [PRIVATE <target>...])
# One folder of src/. Its headers are included by their path below src/.
function(vtz_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
    add_library(${name} STATIC ${arg_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
    set_target_properties(${name} PROPERTIES PREFIX "")
endfunction()
