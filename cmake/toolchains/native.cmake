# Clang, because it brings libFuzzer. The sanitizers and the coverage that the fuzzers steer by are in
# every object of the program, the libraries that it builds on included.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_FLAGS_INIT "-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer")
# A sanitizer's report names every frame and line. The libraries are built so too (CodeGeneration.cmake).
set(CMAKE_BUILD_TYPE_INIT Debug)
