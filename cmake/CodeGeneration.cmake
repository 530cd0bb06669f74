# The code-generation settings of all C++ that is linked into one program: the product's libraries and the
# DLL, the tests, the stand-ins, the benchmark, and the third-party libraries that scripts/build makes for
# them. No target may add an optimisation flag of its own.
#
# Templates and inline functions are compiled into every object that uses them, and the linker keeps one
# copy of each. GCC's interprocedural register allocation (-fipa-ra, from -O2 on) lets a caller keep values
# in the registers that its own object's copy of the callee leaves alone; when the copy that the linker
# kept uses those registers, the caller goes on with values that are gone. Copies differ when they were
# built with other flags (a test program built at -O0 against libraries built at -O2 crashed so), and also
# when they were not: how much an object inlines into a function depends on everything else in that
# object. With the stack protector on, a codec test passed the agent's bytes as a null pointer after one
# such call. So the Windows code is built without it (below), and the choice of copy cannot matter.
#
# Each toolchain file also chooses the build type (CMAKE_BUILD_TYPE_INIT), for the project and for the
# libraries alike, and the project refuses libraries that were built as another type (Dependencies.cmake).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_DEBUG "-O1 -g")

# Windows code carries the stack protector and the C headers' checked string and memory calls (level 2 is
# the highest that this MinGW knows); the third-party libraries too, whose buffers a caller's data reaches
# as well. What these need at run time is in src/runtime.
if(WIN32)
    set(VTZ_CODE_FLAGS -fno-ipa-ra -fstack-protector-strong -D_FORTIFY_SOURCE=2)
    add_compile_options(${VTZ_CODE_FLAGS})
    add_link_options(-fstack-protector-strong)
endif()
