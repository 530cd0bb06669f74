// The checked heap itself: each fault is planted in a process of its own, which must end with the report.
#include "support/checked_heap.h"

#include <gtest/gtest.h>

#include <direct.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "libcommon/scoped.h"
#include "support/no_blocks.h"
#include "support/opaque.h"
#include "support/wait.h"

// The C runtime's headers leave it out.
extern "C" size_t __cdecl _aligned_msize(void* bytes, size_t alignment, size_t offset);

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
        "it was freed by the code at 0x\\w+ in the program\\. The block was made by new\\[\\] called from 0x\\w+ in "
        "the program\\.\n$");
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

// A release that does not match its allocation, planted, and the whole report that it ends with.
struct Mismatch {
    const char* name;
    void (*plant)();
    std::string report;
};

// The report of a block of `size` bytes that `maker` made, as the program's own code handed it back.
std::string reportOf(const std::string& finding, size_t size, const std::string& rest, const std::string& maker) {
    return "^The checked heap found " + finding + " a block of " + std::to_string(size) + " bytes, " + rest +
           " by the code at 0x\\w+ in the program\\. The block was made by " + maker +
           " called from 0x\\w+ in the program\\.\n$";
}

struct Base {
    int32_t id;
};
// Deleted through a Base, which has no virtual destructor, it tells delete the size of a Base.
struct Derived : Base {
    int32_t more[3];
};

const Mismatch kMismatches[] = {
    {"FreeOfAnAlignedBlock", [] { std::free(opaque(_aligned_malloc(16, 32))); },
     reportOf("a mismatched free of", 16, "when it was freed", "_aligned_malloc")},
    {"AlignedFreeOfAMallocBlock", [] { _aligned_free(opaque(std::malloc(16))); },
     reportOf("a mismatched _aligned_free of", 16, "when it was freed", "malloc")},
    {"ReallocOfAnAlignedBlock", [] { opaque(std::realloc(opaque(_aligned_malloc(16, 32)), 64)); },
     reportOf("a mismatched realloc of", 16, "when it was resized", "_aligned_malloc")},
    {"AlignedReallocOfAMallocBlock", [] { opaque(_aligned_realloc(opaque(std::malloc(16)), 64, 16)); },
     reportOf("a mismatched _aligned_realloc of", 16, "when it was resized", "malloc")},
    {"MsizeOfAnAlignedBlock", [] { opaque(_msize(opaque(_aligned_offset_malloc(16, 32, 4)))); },
     reportOf("a mismatched _msize of", 16, "when it was measured", "_aligned_malloc")},
    {"AlignedMsizeOfACallocBlock", [] { opaque(_aligned_msize(opaque(std::calloc(2, 8)), 16, 0)); },
     reportOf("a mismatched _aligned_msize of", 16, "when it was measured", "calloc")},
    {"FreeOfANewBlock", [] { std::free(opaque(new int32_t)); },
     reportOf("a mismatched free of", 4, "when it was freed", "new")},
    {"DeleteOfAMallocBlock", [] { ::operator delete(opaque(std::malloc(16))); },
     reportOf("a mismatched delete of", 16, "when it was freed", "malloc")},
    {"DeleteOfANewArrayBlock", [] { delete opaque(new int32_t[4]); },
     reportOf("a mismatched delete of", 16, "when it was freed", "new\\[\\]")},
    {"DeleteArrayOfANewBlock", [] { delete[] opaque(new int32_t); },
     reportOf("a mismatched delete\\[\\] of", 4, "when it was freed", "new")},
    {"DeleteOfADerivedObjectThroughItsBase", [] { delete opaque<Base*>(new Derived{}); },
     reportOf("a delete of the wrong size for", 16, "told the size 4, when it was freed", "new")},
    {"SizedDeleteArrayOfAnotherSize", [] { ::operator delete[](opaque(::operator new[](12)), 8); },
     reportOf("a delete\\[\\] of the wrong size for", 12, "told the size 8, when it was freed", "new\\[\\]")},
    {"PlainDeleteOfAnAlignedNewBlock", [] { ::operator delete(opaque(::operator new (64, std::align_val_t{64}))); },
     reportOf("a mismatched delete of", 64, "when it was freed", "new with the alignment 64")},
    {"AlignedDeleteOfAPlainNewBlock", [] { ::operator delete (opaque(::operator new(64)), std::align_val_t{64}); },
     reportOf("a mismatched delete with the alignment 64 of", 64, "when it was freed", "new")},
    {"AlignedDeleteOfAnotherAlignment",
     [] { ::operator delete[](opaque(::operator new[](64, std::align_val_t{64})), std::align_val_t{32}); },
     reportOf("a delete\\[\\] of the wrong alignment for", 64, "told the alignment 32, when it was freed",
              "new\\[\\] with the alignment 64")},
};

// Names each case where its test is listed.
void PrintTo(const Mismatch& mismatch, std::ostream* out) {
    *out << mismatch.name;
}

class CheckedHeapMismatchDeathTest : public testing::TestWithParam<Mismatch> {};

TEST_P(CheckedHeapMismatchDeathTest, IsFoundWhenTheBlockIsHandedBack) {
    EXPECT_EXIT(GetParam().plant(), kEnded, GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(Releases, CheckedHeapMismatchDeathTest, testing::ValuesIn(kMismatches));

// Whose destructor the compiler must call: new[] then counts the elements in front of the array, and
// delete[] is told the size with the count.
struct Counted {
    ~Counted() { opaque(this); }
    int32_t value = 0;
};
struct alignas(64) Wide {
    ~Wide() { opaque(this); }
    char bytes[64] = {};
};
struct Shape {
    virtual ~Shape() = default;
};
struct Square : Shape {
    int32_t sides[4] = {};
};

TEST(CheckedHeap, ReleasesThatMatchTheirAllocationPass) {
    const int64_t before = checked_heap::bytesInUse();
    delete[] opaque(new Counted[3]);
    delete[] opaque(new Wide[2]);
    delete opaque(new Wide);
    delete opaque<Shape*>(new Square);
    ::operator delete (opaque(::operator new(0)), size_t{0});
    ::operator delete[](opaque(::operator new[](24, std::align_val_t{32})), 24, std::align_val_t{32});
    ::operator delete(opaque(::operator new(8, std::nothrow)), std::nothrow);
    std::vector<Wide> wides(5);
    wides.resize(40);
    wides.clear();
    wides.shrink_to_fit();
    EXPECT_EQ(checked_heap::bytesInUse(), before);
}

// The C runtime's heap guarantees 8 bytes on 32 bits and 16 on 64. A block that asks for no more lies at
// 8 modulo 16 on 32 bits, so that a test cannot pass on an alignment that the DLL is not given.
TEST(CheckedHeap, BlocksHaveTheAlignmentOfTheRuntimesHeapAndNoMore) {
    constexpr uintptr_t kWide = 16;
    const uintptr_t expected = sizeof(void*) == 4 ? 8 : 0;
    const auto at = [](const void* bytes) { return reinterpret_cast<uintptr_t>(bytes) % kWide; };
    void* const fromMalloc = std::malloc(1);
    void* const fromCalloc = std::calloc(3, 1);
    void* const fromRealloc = std::realloc(nullptr, 5);
    char* const fromDuplicate = _strdup("");
    void* const fromAligned = _aligned_malloc(1, 8);
    char* const fromNew = new char;
    int32_t* const fromNewArray = new int32_t[3];
    void* const fromNewTold = ::operator new (1, std::align_val_t{8});
    for (const void* bytes : {fromMalloc, fromCalloc, fromRealloc, static_cast<void*>(fromDuplicate), fromAligned,
                              static_cast<void*>(fromNew), static_cast<void*>(fromNewArray), fromNewTold}) {
        EXPECT_EQ(at(bytes), expected) << bytes;
    }
    std::free(fromMalloc);
    std::free(fromCalloc);
    std::free(fromRealloc);
    std::free(fromDuplicate);
    _aligned_free(fromAligned);
    delete fromNew;
    delete[] fromNewArray;
    ::operator delete (fromNewTold, std::align_val_t{8});

    void* const sixteen = _aligned_malloc(1, kWide);
    EXPECT_EQ(at(sixteen), 0u);
    _aligned_free(sixteen);
    auto* const wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % alignof(Wide), 0u);
    delete wide;
}

// For the _offset_ forms the byte at the offset is aligned, not the block's first.
TEST(CheckedHeap, TheAlignedCallsAlignTheByteThatTheyAreTold) {
    struct Case {
        size_t size;
        size_t alignment;
        size_t offset;
        size_t aligned;  // what the byte at the offset is aligned to: a pointer's size at the least
    };
    for (const auto& [size, alignment, offset, aligned] :
         {Case{10, 256, 0, 256}, Case{24, 16, 4, 16}, Case{7, 64, 3, 64}, Case{5, 2, 1, sizeof(void*)}}) {
        SCOPED_TRACE(testing::Message() << "alignment " << alignment << ", offset " << offset);
        const int64_t before = checked_heap::bytesInUse();
        auto* const bytes = static_cast<char*>(_aligned_offset_malloc(size, alignment, offset));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes + offset) % aligned, 0u);
        EXPECT_EQ(_aligned_msize(bytes, alignment, offset), size);
        std::memset(bytes, 'a', size);

        auto* const grown = static_cast<char*>(_aligned_offset_realloc(bytes, size * 2, alignment, offset));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(grown + offset) % aligned, 0u);
        EXPECT_EQ(std::string(grown, size), std::string(size, 'a'));
        auto* const zeroed = static_cast<char*>(_aligned_offset_recalloc(grown, 3, size, alignment, offset));
        ASSERT_NE(zeroed, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(zeroed + offset) % aligned, 0u);
        EXPECT_EQ(std::string(zeroed + size * 2, size), std::string(size, '\0')) << "what the block grew by";
        EXPECT_EQ(_aligned_offset_realloc(zeroed, 0, alignment, offset), nullptr) << "a size of 0 frees the block";
        EXPECT_EQ(checked_heap::bytesInUse(), before);
    }

    auto* const made = static_cast<char*>(_aligned_realloc(nullptr, 5, 32));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made) % 32, 0u) << "no block makes one";
    std::memcpy(made, "abcde", 5);
    auto* const zeros = static_cast<char*>(_aligned_recalloc(made, 4, 2, 32));
    EXPECT_EQ(std::string(zeros, 8), std::string("abcde\0\0\0", 8));
    _aligned_free(zeros);

    errno = 0;
    EXPECT_EQ(_aligned_malloc(8, 24), nullptr) << "an alignment that is no power of two";
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(_aligned_offset_malloc(8, 16, 8), nullptr) << "an offset past the block";
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(_aligned_msize(nullptr, 16, 0), SIZE_MAX);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    void* const kept = _aligned_malloc(8, 16);
    EXPECT_EQ(_aligned_realloc(kept, 16, 24), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_aligned_msize(kept, 16, 0), 8u) << "a refused resize keeps the block";
    _aligned_free(kept);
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

// A thread that is inside the refusal when its owner removes it finishes there before the owner goes on.
TEST(CheckedHeap, ARefusalIsRemovedOnlyOnceNoThreadIsInsideIt) {
    constexpr size_t kMarked = 4099;
    constexpr DWORD kWhile = 300;  // milliseconds in which a removal that does not wait is done
    const DWORD patience = static_cast<DWORD>(std::chrono::milliseconds{kPatience}.count());
    const UniqueHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const UniqueHandle letGo{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const UniqueHandle removed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> ranAfterRemoval{false};
    std::optional<RefusedBlocks> refusal;
    refusal.emplace([&](Request, size_t size) {
        if (size == kMarked) {
            SetEvent(entered.get());
            WaitForSingleObject(letGo.get(), patience);
            ranAfterRemoval = WaitForSingleObject(removed.get(), 0) == WAIT_OBJECT_0;
        }
        return false;
    });
    std::jthread asking{[] { std::free(opaque(std::malloc(kMarked))); }};
    ASSERT_EQ(WaitForSingleObject(entered.get(), patience), WAIT_OBJECT_0);
    std::jthread removing{[&] {
        refusal.reset();
        SetEvent(removed.get());
    }};
    // Until the asking thread is let go, any other that asks for a block waits with the removal.
    const DWORD removal = WaitForSingleObject(removed.get(), kWhile);
    SetEvent(letGo.get());
    removing.join();
    asking.join();
    EXPECT_EQ(removal, static_cast<DWORD>(WAIT_TIMEOUT)) << "the removal waited for the thread inside";
    EXPECT_FALSE(ranAfterRemoval);
}

}  // namespace
