// The heap of every test program on Windows. Whoever asks for a block, the product's code, the C++
// runtime, a third-party library or the test itself, gets it from here: the program's malloc, calloc,
// realloc, free, _strdup, the _aligned_ calls and the rest, and its operators new and delete, are these.
//
// A block is fenced by guard bytes on both sides, and a freed block is filled and kept for a while
// before it is given back. The heap ends the program, with a message on the standard error that says
// what it found and in which block, when it finds
//   - a guard byte written over: a write past the end of a block, by one byte too, or before its start;
//   - a kept block written into: a write after free;
//   - a block freed twice, or a pointer freed, resized or measured that no allocation gave;
//   - a block freed, resized or measured by a call of another family than the one that made it. The
//     families are malloc's (with calloc, realloc, the duplicates and the blocks that the C runtime makes
//     for its caller), the _aligned_ calls, new, and new[]; the forms of new and delete that are told an
//     alignment pair only with each other, and with the same alignment;
//   - a sized delete told another size than its new was asked for.
// It looks when a block is freed, resized or measured, when a kept block leaves, at checkAll, and when the
// program ends.
//
// Blocks are aligned as the C runtime's heap aligns them, and no more: to 8 bytes on 32 bits, where they
// always lie at 8 modulo 16, and to 16 on 64. The DLL that ships has the C runtime's own heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace checked_heap {

// What asked for a block. _aligned_malloc and _aligned_realloc stand for their _offset_ forms too, realloc
// and _aligned_realloc for their recalloc, and new and new[] for their forms that are told an alignment.
enum class Request { Malloc, Calloc, Realloc, Duplicate, AlignedMalloc, AlignedRealloc, New, NewArray };

// The bytes that callers hold now; freed blocks that are kept for checking are not counted.
int64_t bytesInUse();

// Checks every block now, held and kept, and ends the program at the first that is broken.
void checkAll();

// Decides, for as long as it is set, whether a block is refused: malloc's caller then gets NULL, new's
// std::bad_alloc. It is called on the asking thread, by several threads at once, and must neither ask for
// a block itself nor set a refusal. Setting a refusal, nullptr for none, waits until no thread is inside
// the one that it replaces: then the old one's context may go.
using Refusal = bool (*)(void* context, Request request, size_t size);
void setRefusal(Refusal refusal, void* context);

// The text that the heap writes before it ends the program, and the exit code that it ends it with.
inline constexpr const char* kReportStart = "The checked heap found ";
inline constexpr unsigned kExitCode = 0xC0000374;  // STATUS_HEAP_CORRUPTION

}  // namespace checked_heap
