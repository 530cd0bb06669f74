// For a test of state that the product keeps for the life of its process: an answer found once and
// kept, or a setting that cannot be put back as it was. Such a test must start in a process where
// nothing has run before it, and leaves that process to end with what it changed.
#pragma once

#include <string>

// False when this process runs this test alone, once: the test goes on. Otherwise it starts the test
// program again for this test alone, waits for it, reports its failures as this test's own, and gives
// true: the test returns at once.
//
//     TEST(Versions, AreAskedOnce) {
//         if (ranInAProcessOfItsOwn()) {
//             return;
//         }
//         ...
//     }
//
// A fixture is made in both processes, so it must not change what the test relies on.
bool ranInAProcessOfItsOwn();

// The full path of the test program that runs.
std::wstring thisProgram();
