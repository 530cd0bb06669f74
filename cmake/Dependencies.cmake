# The third-party libraries, as scripts/build leaves them in build/<preset>/dependencies.

set(VTZ_DEPENDENCIES "${PROJECT_BINARY_DIR}/dependencies" CACHE PATH "Folder with the dependencies' include/ and lib/")
if(NOT EXISTS "${VTZ_DEPENDENCIES}/include")
    message(FATAL_ERROR "The dependencies are not in ${VTZ_DEPENDENCIES}: run scripts/build <preset> first")
endif()
# Their templates and inline functions are compiled into the project's objects too (CodeGeneration.cmake).
set(dependencies_build_type "an unknown type")
if(EXISTS "${VTZ_DEPENDENCIES}/build-type")
    file(STRINGS "${VTZ_DEPENDENCIES}/build-type" dependencies_build_type LIMIT_COUNT 1)
endif()
if(NOT dependencies_build_type STREQUAL CMAKE_BUILD_TYPE)
    message(FATAL_ERROR "The dependencies in ${VTZ_DEPENDENCIES} were built as ${dependencies_build_type}, the "
                        "project as ${CMAKE_BUILD_TYPE}: the two must be alike")
endif()
# The libraries are always configured afresh, with the toolchain file's flags as they are now. A build
# folder keeps the flags of its first configuration, from an older toolchain file too.
string(STRIP "${CMAKE_CXX_FLAGS}" project_flags)
string(STRIP "${CMAKE_CXX_FLAGS_INIT}" toolchain_flags)
if(NOT project_flags STREQUAL toolchain_flags)
    message(FATAL_ERROR "${PROJECT_BINARY_DIR} keeps the flags '${project_flags}' of an older toolchain file, the "
                        "dependencies have '${toolchain_flags}': remove the folder and build again")
endif()

# import_dependency(<name> [<what it links>...])
function(import_dependency name)
    add_library(deps::${name} STATIC IMPORTED)
    set_target_properties(deps::${name} PROPERTIES IMPORTED_LOCATION "${VTZ_DEPENDENCIES}/lib/lib${name}.a")
    target_include_directories(deps::${name} INTERFACE "${VTZ_DEPENDENCIES}/include")
    target_link_libraries(deps::${name} INTERFACE ${ARGN})
endfunction()

add_library(deps::rapidxml INTERFACE IMPORTED)
target_include_directories(deps::rapidxml INTERFACE "${VTZ_DEPENDENCIES}/include")

import_dependency(tinyxml)
target_compile_definitions(deps::tinyxml INTERFACE TIXML_USE_STL)

import_dependency(gtest)
import_dependency(gmock deps::gtest)
import_dependency(gmock_main deps::gmock)

if(WIN32)
    import_dependency(crypto ws2_32 crypt32)
    import_dependency(z)
    import_dependency(minizip deps::z)
endif()
