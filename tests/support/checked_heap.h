// The heap of every test program on Windows. Whoever asks for a block, the product's code, the C++
// runtime, a third-party library or the test itself, gets it from here: the program's malloc, calloc,
// realloc, free, _strdup and the rest, and its operators new and delete, are these.
//
// A block is fenced by guard bytes on both sides, and a freed block is filled and kept for a while
// before it is given back. The heap ends the program, with a message on the standard error that says
// what it found and in which block, when it finds
//   - a guard byte written over: a write past the end of a block, by one byte too, or before its start;
//   - a kept block written into: a write after free;
//   - a block freed twice, or a pointer freed, resized or measured that no allocation gave.
// It looks when a block is freed, resized or measured, when a kept block leaves, at checkAll, and when the
// program ends.
//
// The DLL that ships has the C runtime's own heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace checked_heap {

// What asked for a block.
enum class Request { Malloc, Calloc, Realloc, Duplicate, New };

// The bytes that callers hold now; freed blocks that are kept for checking are not counted.
int64_t bytesInUse();

// Checks every block now, held and kept, and ends the program at the first that is broken.
void checkAll();

// Decides, for as long as it is set, whether a block is refused: malloc's caller then gets NULL, new's
// std::bad_alloc. It is called on the asking thread, and must not itself ask for a block. nullptr refuses
// nothing.
using Refusal = bool (*)(void* context, Request request, size_t size);
void setRefusal(Refusal refusal, void* context);

// The text that the heap writes before it ends the program, and the exit code that it ends it with.
inline constexpr const char* kReportStart = "The checked heap found ";
inline constexpr unsigned kExitCode = 0xC0000374;  // STATUS_HEAP_CORRUPTION

}  // namespace checked_heap
