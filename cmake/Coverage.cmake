# Counts which lines and branches of src/ the tests run; scripts/coverage includes this file after project()
# through CMAKE_PROJECT_INCLUDE. The flags come here and not on the command line, where the dependency
# check would refuse them as differing from the toolchain's.
#
# Only the project's own sources are counted. The inline code of the standard library and of GoogleTest
# stays as it is in the prebuilt libraries, whose copies the linker may keep instead of ours; no caller
# relies on which copy that is (CodeGeneration.cmake).
string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" source_folder "${PROJECT_SOURCE_DIR}")
add_compile_options(--coverage "-fprofile-filter-files=^${source_folder}/src/")
add_link_options(--coverage)
