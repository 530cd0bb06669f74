# The code-generation settings of all C++ that is linked into one program: the product's libraries and the
# DLL, the tests, the stand-ins, the benchmark, and the third-party libraries that scripts/build makes for
# them. No target may add an optimisation flag of its own.
#
# Templates and inline functions are compiled into every object that uses them, and the linker keeps one
# copy of each. GCC's interprocedural register allocation (-fipa-ra, from -O2 on) lets a caller keep values
# in the registers that its own object's copy of the callee leaves alone; when the copy that the linker
# kept was built with other flags, it may use those registers, and the caller goes on with values that are
# gone. A test program built at -O0 against libraries built at -O2 crashed so. Copies built from one source
# with one compiler and one set of flags are alike, so the choice of copy cannot matter.
#
# So each toolchain file also chooses the build type (CMAKE_BUILD_TYPE_INIT), for the project and for the
# libraries alike, and the project refuses libraries that were built as another type (Dependencies.cmake).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_DEBUG "-O1 -g")
