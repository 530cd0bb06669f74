// The checked heap itself: each fault is planted in a process of its own, which must end with the report.
#include "support/checked_heap.h"

#include <gtest/gtest.h>

#include <direct.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/no_blocks.h"
#include "support/opaque.h"

namespace {

using checked_heap::Request;
using testing::ExitedWithCode;

const ExitedWithCode kEnded{static_cast<int>(checked_heap::kExitCode)};

// GoogleTest's own expressions on Windows know no classes of characters: \w+ stands for an address.
const std::string kMadeByMalloc = " The block was made by malloc called from 0x\\w+ in the program\\.";

TEST(CheckedHeapDeathTest, AWriteOneBytePastTheEndIsFoundWhenTheBlockIsFreed) {
    EXPECT_EXIT(
        {
            auto* const bytes = opaque(static_cast<char*>(std::malloc(16)));
            bytes[opaque(16)] = 'x';
            std::free(bytes);
        },
        kEnded,
        "^The checked heap found a write past the end of a block of 16 bytes, at its byte 16, when it was freed by "
        "the code at 0x\\w+ in the program\\." +
            kMadeByMalloc + "\n$");
}

TEST(CheckedHeapDeathTest, AWriteBeforeTheStartIsFoundWhenTheBlockIsFreed) {
    EXPECT_EXIT(
        {
            auto* const bytes = opaque(new char[5]);
            bytes[opaque(-2)] = 'x';
            delete[] bytes;
        },
        kEnded,
        "^The checked heap found a write before the start of a block of 5 bytes, this many bytes before it: 2, when "
        "it was freed by the code at 0x\\w+ in the program\\. The block was made by new called from 0x\\w+ in the "
        "program\\.\n$");
}

TEST(CheckedHeapDeathTest, AWriteAfterFreeIsFoundAtTheNextCheck) {
    EXPECT_EXIT(
        {
            auto* const bytes = static_cast<char*>(std::calloc(4, 8));
            char* const stale = opaque(bytes);
            std::free(bytes);
            stale[opaque(31)] = 'x';
            checked_heap::checkAll();
        },
        kEnded,
        "^The checked heap found a write after free into a block of 32 bytes, at its byte 31, at a check of every "
        "block\\. The block was made by calloc called from 0x\\w+ in the program, and freed from 0x\\w+ in the "
        "program\\.\n$");
}

TEST(CheckedHeapDeathTest, ABlockFreedTwiceIsFoundAtTheSecondFree) {
    EXPECT_EXIT(
        {
            char* const copy = _strdup("twice");
            char* const stale = opaque(copy);
            std::free(copy);
            std::free(stale);
        },
        kEnded,
        "^The checked heap found a second free of a block of 6 bytes, when it was freed by the code at 0x\\w+ in the "
        "program\\. The block was made by a string's duplicate called from 0x\\w+ in the program, and freed from "
        "0x\\w+ in the program\\.\n$");
}

TEST(CheckedHeapDeathTest, APointerThatNoAllocationGaveIsFoundWhereverItIsHandedBack) {
    static char notABlock[64];
    EXPECT_EXIT(std::free(opaque(notABlock + 16)), kEnded,
                "^The checked heap found a pointer that no allocation gave, 0x\\w+, when it was freed by the code at "
                "0x\\w+ in the program\\.\n$");
    EXPECT_EXIT(
        {
            auto* const bytes = static_cast<char*>(std::malloc(32));
            char* const inside = opaque(bytes + 8);
            std::free(bytes);
            opaque(std::realloc(inside, 64));
        },
        kEnded, "^The checked heap found a pointer that no allocation gave, 0x\\w+, when it was resized by the code");
    EXPECT_EXIT(opaque(_msize(opaque(notABlock))), kEnded,
                "^The checked heap found a pointer that no allocation gave, 0x\\w+, when it was measured");
}

TEST(CheckedHeapDeathTest, ABlockThatIsNeverFreedIsCheckedWhenTheProgramEnds) {
    EXPECT_EXIT(
        {
            auto* const bytes = opaque(static_cast<char*>(std::malloc(100)));
            std::memset(opaque(bytes), 'x', 101);
            std::exit(0);
        },
        kEnded,
        "^The checked heap found a write past the end of a block of 100 bytes, at its byte 100, when the program "
        "ended\\." +
            kMadeByMalloc + "\n$");
}

// What the heap's callers rely on beyond the checks.
TEST(CheckedHeap, BlocksBehaveAsTheRuntimesDo) {
    const int64_t before = checked_heap::bytesInUse();
    auto* const zeros = static_cast<unsigned char*>(std::calloc(3, 5));
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(_msize(zeros), 15u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(zeros), 15), std::string(15, '\0'));
    EXPECT_EQ(checked_heap::bytesInUse() - before, 15);

    std::memcpy(zeros, "abcdefghijklmno", 15);
    auto* const grown = static_cast<unsigned char*>(std::realloc(zeros, 40));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grown), 15), "abcdefghijklmno");
    EXPECT_EQ(checked_heap::bytesInUse() - before, 40);
    auto* const shrunk = static_cast<unsigned char*>(std::realloc(grown, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shrunk), 3), "abc");
    EXPECT_EQ(std::realloc(shrunk, 0), nullptr) << "a size of 0 frees the block";
    EXPECT_EQ(checked_heap::bytesInUse(), before);

    wchar_t* const wide = _wcsdup(L"wide");
    EXPECT_EQ(std::wstring(wide), L"wide");
    std::free(wide);
    void* const aligned = _aligned_malloc(10, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    _aligned_free(aligned);
    EXPECT_EQ(std::calloc(opaque(SIZE_MAX / 2), 4), nullptr) << "a count that overflows";
    EXPECT_EQ(checked_heap::bytesInUse(), before);
    checked_heap::checkAll();
}

// Given no buffer, these make one themselves, which their caller frees.
TEST(CheckedHeap, TheRuntimesOwnBlocksAreHandedOverToIt) {
    const int64_t before = checked_heap::bytesInUse();
    char expected[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, expected), 0u);
    char* const folder = _getcwd(nullptr, 0);
    EXPECT_STREQ(folder, expected);
    std::free(folder);
    EXPECT_EQ(std::filesystem::current_path().string(), expected);

    wchar_t* const full = _wfullpath(nullptr, L"name", 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::wstring_view{full}, std::filesystem::current_path().wstring() + L"\\name");
    EXPECT_EQ(_msize(full), _MAX_PATH * sizeof(wchar_t)) << "the room that the runtime gives";
    std::free(full);
    char* const narrow = _fullpath(nullptr, "name", 0);
    ASSERT_NE(narrow, nullptr);
    std::free(narrow);
    EXPECT_EQ(checked_heap::bytesInUse(), before);
}

TEST(CheckedHeap, ARefusalGivesMallocNullAndNewItsException) {
    const RefusedBlocks noMemory{[](Request request, size_t size) { return request != Request::Calloc && size == 77; }};
    EXPECT_EQ(std::malloc(opaque<size_t>(77)), nullptr);
    EXPECT_THROW(delete[] opaque(new char[opaque<size_t>(77)]), std::bad_alloc);
    void* const other = std::calloc(1, 77);
    EXPECT_NE(other, nullptr);
    std::free(other);
}

}  // namespace
