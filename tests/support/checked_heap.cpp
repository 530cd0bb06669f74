// The blocks live in a private Windows heap, each with a record in front of it:
//
//     [record | front guard][the caller's bytes][back guard]
//
// A table of every block that the heap knows, held or kept, tells its own pointers from all others. The
// functions of the C runtime are defined here under their linker names, and so are the pointers that
// code compiled against the runtime's DLL calls through: the linker then takes neither from the
// runtime's import library, and no call of the program goes past this heap. The runtime's calls that
// make a block themselves for their caller to free hand it over to this heap.
//
// Until the program ends everything happens under one lock. Once Windows has ended the other threads on
// the way out, one of them may have died holding it; from then on blocks come from the process heap, and
// freeing does nothing.
#include "support/checked_heap.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace checked_heap {
namespace {

// The C runtime's heap aligns blocks as Windows' heap does: to 8 bytes on 32 bits and to 16 on 64. A block
// that asks for no more is placed at 8 modulo 16 on 32 bits, every time: code that needs 16 bytes without
// asking for them fails in every run, not only in those where the runtime's heap happens to give 8.
constexpr size_t kAlignment = MEMORY_ALLOCATION_ALIGNMENT;
constexpr size_t kWideAlignment = 16;
constexpr size_t kFrontGuardBytes = 16;
constexpr size_t kBackGuardBytes = 16;
// Freed blocks are kept until they hold this much; a larger one is checked and given back at once.
constexpr size_t kKeptBytes = 4 << 20;

constexpr unsigned char kFreshByte = 0xCD;  // of a new block that was not asked to be zero
constexpr unsigned char kFreedByte = 0xDD;
constexpr unsigned char kGuardByte = 0xFD;

enum class State : uint32_t { Held = 0x48454C44, Kept = 0x4B455054 };

struct Record {
    State state;
    Request request;
    size_t size;
    size_t alignment;  // that an aligned form was told, or 0
    unsigned char* bytes;
    void* raw;
    size_t rawSize;
    const void* madeBy;
    const void* freedBy;
    Record* nextKept;
    uintptr_t seal;
};

// From the record to the caller's bytes, at the least; the front guard fills what lies between. The record
// lies this far before the caller's bytes rounded down to the heap's alignment: a block of the
// _aligned_offset_ calls may start at any byte.
constexpr size_t kHeaderBytes = (sizeof(Record) + kFrontGuardBytes + kAlignment - 1) / kAlignment * kAlignment;

Record* recordOf(const void* bytes) {
    return reinterpret_cast<Record*>(reinterpret_cast<uintptr_t>(bytes) / kAlignment * kAlignment - kHeaderBytes);
}

// Where the caller's bytes of a block start: at `residue` modulo `modulus`.
struct Placement {
    size_t modulus;
    size_t residue;
};

// The alignment that a call asks for, 0 for the heap's own, and the byte of the block that it applies to.
Placement placementFor(size_t alignment, size_t offset) {
    const bool wide = alignment > kAlignment;
    const size_t modulus = wide ? alignment : kWideAlignment;
    const size_t aligned = wide ? 0 : kWideAlignment - kAlignment;
    return {modulus, (aligned + modulus - offset % modulus) % modulus};
}

uintptr_t sealOf(const Record& record) {
    uint64_t value = 0x9E3779B97F4A7C15 ^ reinterpret_cast<uintptr_t>(&record);
    for (const uint64_t field :
         {uint64_t(record.state), uint64_t(record.request), uint64_t(record.size), uint64_t(record.alignment),
          uint64_t(reinterpret_cast<uintptr_t>(record.bytes)), uint64_t(reinterpret_cast<uintptr_t>(record.raw)),
          uint64_t(record.rawSize), uint64_t(reinterpret_cast<uintptr_t>(record.madeBy))}) {
        value = (value ^ field) * 0xBF58476D1CE4E5B9;
        value ^= value >> 31;
    }
    return static_cast<uintptr_t>(value);
}

// Every block that the heap knows, by the address of its record, which no write into the record can
// change. Open addressing, in memory of its own.
class Table {
public:
    Record* find(const Record* record) const {
        if (m_capacity == 0) {
            return nullptr;
        }
        for (size_t slot = slotOf(record);; slot = next(slot)) {
            if (m_slots[slot] == nullptr || m_slots[slot] == record) {
                return m_slots[slot];
            }
        }
    }

    bool insert(Record* record) {
        if ((m_count + 1) * 2 > m_capacity && !grow()) {
            return false;
        }
        place(record);
        ++m_count;
        return true;
    }

    void erase(const Record* record) {
        size_t hole = slotOf(record);
        while (m_slots[hole] != record) {
            hole = next(hole);
        }
        m_slots[hole] = nullptr;
        --m_count;
        // Moves back each record of the run behind the hole that the hole would otherwise hide.
        for (size_t slot = next(hole); m_slots[slot] != nullptr; slot = next(slot)) {
            const size_t home = slotOf(m_slots[slot]);
            const bool reachable = hole <= slot ? (home <= hole || home > slot) : (home <= hole && home > slot);
            if (reachable) {
                m_slots[hole] = std::exchange(m_slots[slot], nullptr);
                hole = slot;
            }
        }
    }

    template <typename Visit>
    const Record* findIf(Visit visit) const {
        for (size_t slot = 0; slot < m_capacity; ++slot) {
            if (m_slots[slot] != nullptr && visit(*m_slots[slot])) {
                return m_slots[slot];
            }
        }
        return nullptr;
    }

private:
    size_t slotOf(const Record* record) const {
        const uint64_t key = reinterpret_cast<uintptr_t>(record) / kAlignment;
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15) >> 20) & (m_capacity - 1);
    }
    size_t next(size_t slot) const { return (slot + 1) & (m_capacity - 1); }

    void place(Record* record) {
        size_t slot = slotOf(record);
        while (m_slots[slot] != nullptr) {
            slot = next(slot);
        }
        m_slots[slot] = record;
    }

    bool grow() {
        const size_t capacity = m_capacity == 0 ? 4096 : m_capacity * 2;
        auto* const slots = static_cast<Record**>(
            VirtualAlloc(nullptr, capacity * sizeof(Record*), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (slots == nullptr) {
            return false;
        }
        Record** const old = std::exchange(m_slots, slots);
        const size_t oldCapacity = std::exchange(m_capacity, capacity);
        for (size_t slot = 0; slot < oldCapacity; ++slot) {
            if (old[slot] != nullptr) {
                place(old[slot]);
            }
        }
        if (old != nullptr) {
            VirtualFree(old, 0, MEM_RELEASE);
        }
        return true;
    }

    Record** m_slots = nullptr;
    size_t m_capacity = 0;
    size_t m_count = 0;
};

// Constant-initialised: code runs in the program before any constructor does.
struct Heap {
    SRWLOCK lock = SRWLOCK_INIT;
    HANDLE blocks = nullptr;
    Table table;
    Record* firstKept = nullptr;
    Record* lastKept = nullptr;
    size_t keptBytes = 0;
    int64_t heldBytes = 0;
};
Heap g_heap;

// A thread that asks for a block holds the lock shared while it reads the hook and calls it, and setting
// a hook takes it exclusive: once setRefusal returns, no thread is still inside the hook that it replaced.
struct RefusalHook {
    SRWLOCK lock = SRWLOCK_INIT;
    Refusal refusal = nullptr;
    void* context = nullptr;
};
RefusalHook g_refusal;

using ShutdownQuery = BOOLEAN(NTAPI*)();
std::atomic<ShutdownQuery> g_shutdownQuery{nullptr};

bool processIsEnding() {
    ShutdownQuery query = g_shutdownQuery.load(std::memory_order_relaxed);
    if (query == nullptr) {
        query = reinterpret_cast<ShutdownQuery>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
        g_shutdownQuery.store(query, std::memory_order_relaxed);
    }
    return query != nullptr && query() != FALSE;
}

// Text without the C runtime, whose heap this is.
class Text {
public:
    Text& operator<<(const char* text) {
        while (*text != '\0' && m_length < sizeof m_text - 1) {
            m_text[m_length++] = *text++;
        }
        return *this;
    }
    Text& operator<<(uint64_t number) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        return reversed(digits, count);
    }
    Text& address(const void* pointer) {
        char digits[20];
        int count = 0;
        for (auto value = reinterpret_cast<uintptr_t>(pointer); count == 0 || value != 0; value /= 16) {
            digits[count++] = "0123456789abcdef"[value % 16];
        }
        digits[count++] = 'x';
        digits[count++] = '0';
        return reversed(digits, count);
    }
    // Where code is, as the program's map file and a debugger name it: at the address that the module
    // was linked for.
    Text& code(const void* pointer) {
        MEMORY_BASIC_INFORMATION region{};
        if (pointer == nullptr || VirtualQuery(pointer, &region, sizeof region) == 0 || region.Type != MEM_IMAGE) {
            return address(pointer);
        }
        const auto* const base = static_cast<const unsigned char*>(region.AllocationBase);
        const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const auto linked =
            static_cast<uintptr_t>(nt->OptionalHeader.ImageBase) + (static_cast<const unsigned char*>(pointer) - base);
        address(reinterpret_cast<const void*>(linked));
        if (base == reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr))) {
            return *this << " in the program";
        }
        return *this << " in the module loaded at " << region.AllocationBase;
    }
    Text& operator<<(const void* pointer) { return address(pointer); }
    // A call by its name, and for the aligned forms of new and delete the alignment that they were told.
    Text& call(const char* name, size_t alignment) {
        *this << name;
        return alignment != 0 ? *this << " with the alignment " << uint64_t{alignment} : *this;
    }

    const char* text() const { return m_text; }

    void write() const {
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        DWORD written = 0;
        if (error != nullptr && error != INVALID_HANDLE_VALUE) {
            WriteFile(error, m_text, static_cast<DWORD>(m_length), &written, nullptr);
        }
    }

private:
    Text& reversed(const char* digits, int count) {
        while (count > 0 && m_length < sizeof m_text - 1) {
            m_text[m_length++] = digits[--count];
        }
        return *this;
    }

    char m_text[1024] = {};
    size_t m_length = 0;
};

const char* nameOf(Request request) {
    switch (request) {
    case Request::Malloc:
        return "malloc";
    case Request::Calloc:
        return "calloc";
    case Request::Realloc:
        return "realloc";
    case Request::Duplicate:
        return "a string's duplicate";
    case Request::AlignedMalloc:
        return "_aligned_malloc";
    case Request::AlignedRealloc:
        return "_aligned_realloc";
    case Request::New:
        return "new";
    case Request::NewArray:
        return "new[]";
    }
    return "an unknown call";
}

// The calls that release each other's blocks, and no others'.
enum class Family { Malloc, Aligned, New, NewArray };

Family familyOf(Request request) {
    switch (request) {
    case Request::AlignedMalloc:
    case Request::AlignedRealloc:
        return Family::Aligned;
    case Request::New:
        return Family::New;
    case Request::NewArray:
        return Family::NewArray;
    case Request::Malloc:
    case Request::Calloc:
    case Request::Realloc:
    case Request::Duplicate:
        break;
    }
    return Family::Malloc;
}

// A call that hands a block back, to be freed, resized or measured, and what it tells of the block.
struct Release {
    const char* name;
    Family family;
    const char* when;      // "when it was freed"
    size_t alignment = 0;  // that an aligned form of delete was told
    bool sized = false;    // a sized delete, told `size`
    size_t size = 0;
};

// What was found, as the report tells it.
struct Finding {
    const char* what;             // "a write past the end of"
    const Record* record;         // the block, if it is known
    const char* where = nullptr;  // "at its byte", with offset
    size_t offset = 0;
    const char* when;  // "when it was freed"
    const void* pointer = nullptr;
    const void* caller = nullptr;
};

// Called with the lock held. The record is copied first: once the lock is released other threads go on,
// and only then is code looked up, which asks Windows about the process's memory.
[[noreturn]] void report(const Finding& finding) {
    static std::atomic<bool> s_reporting{false};
    const bool known = finding.record != nullptr;
    const Record record = known ? *finding.record : Record{};
    ReleaseSRWLockExclusive(&g_heap.lock);
    if (s_reporting.exchange(true)) {
        // Another thread tells of its own finding and ends the program meanwhile.
        Sleep(INFINITE);
    }
    Text text;
    text << kReportStart << finding.what << " ";
    if (known) {
        text << "a block of " << uint64_t{record.size} << " bytes";
    } else {
        text << finding.pointer;
    }
    if (finding.where != nullptr) {
        text << ", " << finding.where << " " << uint64_t{finding.offset};
    }
    text << ", " << finding.when;
    if (finding.caller != nullptr) {
        text << " by the code at ";
        text.code(finding.caller);
    }
    text << ".";
    if (known) {
        text << " The block was made by ";
        text.call(nameOf(record.request), familyOf(record.request) == Family::Aligned ? 0 : record.alignment);
        text << " called from ";
        text.code(record.madeBy);
        if (record.state == State::Kept) {
            text << ", and freed from ";
            text.code(record.freedBy);
        }
        text << ".";
    }
    text << "\n";
    text.write();
    TerminateProcess(GetCurrentProcess(), kExitCode);
    __builtin_trap();
}

// The first byte from `from` up to `to` that is not `expected`, or `to`. Word by word where it can: every
// kept block is read at every check.
const unsigned char* firstOther(const unsigned char* from, const unsigned char* to, unsigned char expected) {
    const auto differs = [expected](unsigned char byte) { return byte != expected; };
    const uint64_t pattern = 0x0101010101010101 * expected;
    while (from < to && reinterpret_cast<uintptr_t>(from) % sizeof pattern != 0) {
        if (differs(*from)) {
            return from;
        }
        ++from;
    }
    for (; to - from >= static_cast<ptrdiff_t>(sizeof pattern); from += sizeof pattern) {
        uint64_t word = 0;
        std::memcpy(&word, from, sizeof word);
        if (word != pattern) {
            break;
        }
    }
    return std::find_if(from, to, differs);
}

// Reports a record or a guard that was written over, and for a kept block the bytes written after free.
void check(const Record& record, const char* when, const void* caller) {
    if (record.seal != sealOf(record) || (record.state != State::Held && record.state != State::Kept)) {
        report({.what = "a write over the heap's record of the block at",
                .record = nullptr,
                .when = when,
                .pointer = reinterpret_cast<const unsigned char*>(&record) + kHeaderBytes,
                .caller = caller});
    }
    const unsigned char* const bytes = record.bytes;
    const auto wrote = [&](const char* what, const char* where, size_t offset) {
        report({.what = what, .record = &record, .where = where, .offset = offset, .when = when, .caller = caller});
    };
    const unsigned char* const front = reinterpret_cast<const unsigned char*>(&record) + sizeof(Record);
    if (const unsigned char* const changed = firstOther(front, bytes, kGuardByte); changed != bytes) {
        wrote("a write before the start of", "this many bytes before it:", size_t(bytes - changed));
    }
    const unsigned char* const end = bytes + record.size;
    const unsigned char* const rawEnd = static_cast<const unsigned char*>(record.raw) + record.rawSize;
    if (const unsigned char* const changed = firstOther(end, rawEnd, kGuardByte); changed != rawEnd) {
        wrote("a write past the end of", "at its byte", size_t(changed - bytes));
    }
    if (record.state == State::Kept) {
        if (const unsigned char* const changed = firstOther(bytes, end, kFreedByte); changed != end) {
            wrote("a write after free into", "at its byte", size_t(changed - bytes));
        }
    }
}

// Reports a call that hands back a block that another family made, and a delete told another size or
// alignment than its new. What the C runtime's heap makes of the first two: the _aligned_ calls hand
// Windows' heap a pointer that it never gave, and the others mix blocks that C++ keeps apart.
void match(const Record& record, const Release& release, const void* caller) {
    const Family made = familyOf(record.request);
    const bool alignedNew = (made == Family::New || made == Family::NewArray) && record.alignment != 0;
    Text what;
    Finding finding{.what = what.text(), .record = &record, .when = release.when, .caller = caller};
    if (made != release.family || alignedNew != (release.alignment != 0)) {
        (what << "a mismatched ").call(release.name, release.alignment) << " of";
        report(finding);
    }
    if (alignedNew && release.alignment != record.alignment) {
        what << "a " << release.name << " of the wrong alignment for";
        finding.where = "told the alignment";
        finding.offset = release.alignment;
        report(finding);
    }
    if (release.sized && release.size != record.size) {
        what << "a " << release.name << " of the wrong size for";
        finding.where = "told the size";
        finding.offset = release.size;
        report(finding);
    }
}

// The held block of a pointer that a caller hands back, checked and matched with the call.
Record* heldBlock(const void* bytes, const Release& release, const void* caller) {
    Record* const record = g_heap.table.find(recordOf(bytes));
    if (record == nullptr || (record->seal == sealOf(*record) && record->bytes != bytes)) {
        report({.what = "a pointer that no allocation gave,",
                .record = nullptr,
                .when = release.when,
                .pointer = bytes,
                .caller = caller});
    }
    if (record->seal == sealOf(*record) && record->state == State::Kept) {
        report({.what = "a second free of", .record = record, .when = release.when, .caller = caller});
    }
    check(*record, release.when, caller);
    match(*record, release, caller);
    return record;
}

void release(Record* record) {
    g_heap.table.erase(record);
    HeapFree(g_heap.blocks, 0, record->raw);
}

void keep(Record* record) {
    if (record->rawSize > kKeptBytes) {
        release(record);
        return;
    }
    (g_heap.lastKept != nullptr ? g_heap.lastKept->nextKept : g_heap.firstKept) = record;
    g_heap.lastKept = record;
    g_heap.keptBytes += record->rawSize;
    while (g_heap.keptBytes > kKeptBytes) {
        Record* const oldest = g_heap.firstKept;
        check(*oldest, "when it left the freed blocks that are kept", nullptr);
        g_heap.firstKept = oldest->nextKept;
        g_heap.lastKept = g_heap.firstKept != nullptr ? g_heap.lastKept : nullptr;
        g_heap.keptBytes -= oldest->rawSize;
        release(oldest);
    }
}

class Locked {
public:
    Locked() { AcquireSRWLockExclusive(&g_heap.lock); }
    ~Locked() { ReleaseSRWLockExclusive(&g_heap.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

bool refused(Request request, size_t size) {
    struct Inside {
        Inside() { AcquireSRWLockShared(&g_refusal.lock); }
        ~Inside() { ReleaseSRWLockShared(&g_refusal.lock); }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
    } const inside;
    return g_refusal.refusal != nullptr && g_refusal.refusal(g_refusal.context, request, size);
}

// What a call asks for besides the size.
struct Ask {
    Request request;
    size_t alignment = 0;  // 0 for the heap's own
    size_t offset = 0;     // the byte of the block that is aligned, for the _aligned_offset_ calls
    bool zero = false;
};

void* allocate(size_t size, const Ask& ask, const void* caller) {
    if (refused(ask.request, size)) {
        return nullptr;
    }
    const Placement placement = placementFor(ask.alignment, ask.offset);
    const size_t overhead = kHeaderBytes + placement.modulus + kBackGuardBytes;
    if (size > SIZE_MAX - overhead) {
        return nullptr;
    }
    const size_t rawSize = size + overhead;
    const auto placed = [&](void* raw) {
        const size_t start = reinterpret_cast<uintptr_t>(raw) + kHeaderBytes;
        const size_t gap = (placement.residue + placement.modulus - start % placement.modulus) % placement.modulus;
        auto* const bytes = reinterpret_cast<unsigned char*>(start + gap);
        Record* const record = recordOf(bytes);
        *record = {.state = State::Held,
                   .request = ask.request,
                   .size = size,
                   .alignment = ask.alignment,
                   .bytes = bytes,
                   .raw = raw,
                   .rawSize = rawSize,
                   .madeBy = caller,
                   .freedBy = nullptr,
                   .nextKept = nullptr,
                   .seal = 0};
        record->seal = sealOf(*record);
        return record;
    };
    if (processIsEnding()) {
        void* const raw = HeapAlloc(GetProcessHeap(), ask.zero ? HEAP_ZERO_MEMORY : 0, rawSize);
        return raw != nullptr ? placed(raw)->bytes : nullptr;
    }
    const Locked locked;
    if (g_heap.blocks == nullptr) {
        g_heap.blocks = HeapCreate(HEAP_NO_SERIALIZE, 0, 0);
    }
    void* const raw = g_heap.blocks != nullptr ? HeapAlloc(g_heap.blocks, 0, rawSize) : nullptr;
    if (raw == nullptr) {
        return nullptr;
    }
    Record* const record = placed(raw);
    if (!g_heap.table.insert(record)) {
        HeapFree(g_heap.blocks, 0, raw);
        return nullptr;
    }
    unsigned char* const bytes = record->bytes;
    unsigned char* const front = reinterpret_cast<unsigned char*>(record) + sizeof(Record);
    std::memset(front, kGuardByte, size_t(bytes - front));
    std::memset(bytes, ask.zero ? 0 : kFreshByte, size);
    std::memset(bytes + size, kGuardByte, size_t(static_cast<unsigned char*>(raw) + rawSize - (bytes + size)));
    g_heap.heldBytes += static_cast<int64_t>(size);
    return bytes;
}

void deallocate(void* bytes, const Release& release, const void* caller) {
    if (bytes == nullptr || processIsEnding()) {
        return;
    }
    const Locked locked;
    Record* const record = heldBlock(bytes, release, caller);
    record->state = State::Kept;
    record->freedBy = caller;
    record->seal = sealOf(*record);
    g_heap.heldBytes -= static_cast<int64_t>(record->size);
    std::memset(bytes, kFreedByte, record->size);
    keep(record);
}

size_t sizeOf(const void* bytes, const Release& release, const void* caller) {
    if (processIsEnding()) {
        return recordOf(bytes)->size;
    }
    const Locked locked;
    return heldBlock(bytes, release, caller)->size;
}

// A resize that moves the block into one made as `ask` says; `freed` releases the old one, `resized`
// measures it.
void* resize(void* bytes, size_t size, const Ask& ask, const Release& resized, const Release& freed,
             const void* caller) {
    if (bytes == nullptr) {
        return allocate(size, ask, caller);
    }
    if (size == 0) {
        deallocate(bytes, freed, caller);
        return nullptr;
    }
    const size_t old = sizeOf(bytes, resized, caller);
    void* const moved = allocate(size, ask, caller);
    if (moved != nullptr) {
        std::memcpy(moved, bytes, std::min(old, size));
        deallocate(bytes, resized, caller);
    }
    return moved;
}

// A resize of `count` elements of `size` bytes each, whose bytes beyond the old block are zero.
template <typename Resize>
void* zeroedResize(void* bytes, size_t count, size_t size, const Release& resized, const void* caller, Resize resize) {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    const size_t old = bytes != nullptr ? sizeOf(bytes, resized, caller) : 0;
    auto* const moved = static_cast<unsigned char*>(resize(count * size));
    if (moved != nullptr && count * size > old) {
        std::memset(moved + old, 0, count * size - old);
    }
    return moved;
}

template <typename Char>
Char* duplicate(const Char* text, const void* caller) {
    if (text == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    auto* const copy = static_cast<Char*>(allocate((length + 1) * sizeof(Char), {Request::Duplicate}, caller));
    if (copy == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    std::memcpy(copy, text, (length + 1) * sizeof(Char));
    return copy;
}

// A call of the C runtime's DLL itself, which the program's own definitions hide.
template <typename Function>
Function runtimeCall(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"msvcrt.dll"), name)));
}

// Some calls of the C runtime make the block that they return with its own malloc when they are given no
// buffer. The text moves into a block of this heap, which has room for at least `room` characters, as
// the runtime's had.
template <typename Char>
Char* adopted(Char* made, size_t room, const void* caller) {
    if (made == nullptr) {
        return nullptr;
    }
    size_t length = 0;
    while (made[length] != 0) {
        ++length;
    }
    room = std::max(room, length + 1);
    auto* const copy = static_cast<Char*>(allocate(room * sizeof(Char), {Request::Duplicate}, caller));
    if (copy != nullptr) {
        std::memcpy(copy, made, (length + 1) * sizeof(Char));
    } else {
        errno = ENOMEM;
    }
    runtimeCall<void(__cdecl*)(void*)>("free")(made);
    return copy;
}

void checkEveryBlock(const char* when) {
    const Locked locked;
    g_heap.table.findIf([when](const Record& record) {
        check(record, when, nullptr);
        return false;
    });
}

void* allocateOrThrow(size_t size, const Ask& ask, const void* caller) {
    for (;;) {
        if (void* const bytes = allocate(size, ask, caller)) {
            return bytes;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc{};
        }
        handler();
    }
}

void* allocateOrNull(size_t size, const Ask& ask, const void* caller) noexcept {
    try {
        return allocateOrThrow(size, ask, caller);
    } catch (...) {
        return nullptr;
    }
}

// The program ends after main and the destructors of its globals: the check is registered before them.
void checkAtTheEnd() {
    if (!processIsEnding()) {
        checkEveryBlock("when the program ended");
    }
}
[[gnu::constructor(101)]] void registerTheLastCheck() {
    std::atexit(checkAtTheEnd);
}

}  // namespace

int64_t bytesInUse() {
    const Locked locked;
    return g_heap.heldBytes;
}

void checkAll() {
    checkEveryBlock("at a check of every block");
}

void setRefusal(Refusal refusal, void* context) {
    AcquireSRWLockExclusive(&g_refusal.lock);
    g_refusal.refusal = refusal;
    g_refusal.context = context;
    ReleaseSRWLockExclusive(&g_refusal.lock);
}

}  // namespace checked_heap

// The C runtime's calls, under the names that the linker looks for.
#define CHECKED_HEAP_NAME2(prefix, name) #prefix #name
#define CHECKED_HEAP_NAME1(prefix, name) CHECKED_HEAP_NAME2(prefix, name)
#define CHECKED_HEAP_NAME(name) CHECKED_HEAP_NAME1(__USER_LABEL_PREFIX__, name)

// Defines a function of the C runtime, and the pointer through which code that declares it imported calls it.
#define CHECKED_HEAP_CALL(name, result, parameters, body)                         \
    extern "C" result checked_##name parameters __asm__(CHECKED_HEAP_NAME(name)); \
    extern "C" [[gnu::used]] result(*const checked_import_##name)                 \
        parameters __asm__("__imp_" CHECKED_HEAP_NAME(name)) = checked_##name;    \
    extern "C" [[gnu::noinline]] result checked_##name parameters {               \
        [[maybe_unused]] const void* const caller = __builtin_return_address(0);  \
        body                                                                      \
    }

using checked_heap::Ask;
using checked_heap::Family;
using checked_heap::Release;
using checked_heap::Request;

namespace {

constexpr const char* kFreed = "when it was freed";
constexpr const char* kResized = "when it was resized";
constexpr const char* kMeasured = "when it was measured";

constexpr Release kFree{"free", Family::Malloc, kFreed};
constexpr Release kReallocResized{"realloc", Family::Malloc, kResized};
constexpr Release kReallocFreed{"realloc", Family::Malloc, kFreed};
constexpr Release kRecallocResized{"_recalloc", Family::Malloc, kResized};
constexpr Release kRecallocFreed{"_recalloc", Family::Malloc, kFreed};
constexpr Release kMsize{"_msize", Family::Malloc, kMeasured};
constexpr Release kExpand{"_expand", Family::Malloc, "when it was to be expanded"};
constexpr Release kAlignedFree{"_aligned_free", Family::Aligned, kFreed};
constexpr Release kAlignedMsize{"_aligned_msize", Family::Aligned, kMeasured};

// msvcrt's checks of what the _aligned_ calls are told. An alignment below a pointer's is a pointer's.
bool validAlignment(size_t alignment) {
    return alignment != 0 && (alignment & (alignment - 1)) == 0;
}
size_t alignmentOf(size_t alignment) {
    return std::max(alignment, sizeof(void*));
}
bool validOffset(size_t offset, size_t size) {
    return offset < size || size == 0;
}

void* alignedOffsetMalloc(size_t size, size_t alignment, size_t offset, const void* caller) {
    if (!validAlignment(alignment) || !validOffset(offset, size)) {
        errno = EINVAL;
        return nullptr;
    }
    return checked_heap::allocate(size, {Request::AlignedMalloc, alignmentOf(alignment), offset}, caller);
}

void* alignedOffsetRealloc(void* bytes, size_t size, size_t alignment, size_t offset, const char* name,
                           const void* caller) {
    if (bytes == nullptr) {
        return alignedOffsetMalloc(size, alignment, offset, caller);
    }
    if (size != 0 && (!validAlignment(alignment) || !validOffset(offset, size))) {
        errno = EINVAL;
        return nullptr;
    }
    return checked_heap::resize(bytes, size, {Request::AlignedRealloc, alignmentOf(alignment), offset},
                                {name, Family::Aligned, kResized}, {name, Family::Aligned, kFreed}, caller);
}

void* alignedOffsetRecalloc(void* bytes, size_t count, size_t size, size_t alignment, size_t offset, const char* name,
                            const void* caller) {
    return checked_heap::zeroedResize(
        bytes, count, size, {name, Family::Aligned, kResized}, caller,
        [&](size_t bytesWanted) { return alignedOffsetRealloc(bytes, bytesWanted, alignment, offset, name, caller); });
}

}  // namespace

CHECKED_HEAP_CALL(malloc, void*, (size_t size), { return checked_heap::allocate(size, {Request::Malloc}, caller); })
CHECKED_HEAP_CALL(calloc, void*, (size_t count, size_t size), {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return checked_heap::allocate(count * size, {.request = Request::Calloc, .zero = true}, caller);
})
CHECKED_HEAP_CALL(realloc, void*, (void* bytes, size_t size), {
    return checked_heap::resize(bytes, size, {Request::Realloc}, kReallocResized, kReallocFreed, caller);
})
CHECKED_HEAP_CALL(free, void, (void* bytes), { checked_heap::deallocate(bytes, kFree, caller); })
CHECKED_HEAP_CALL(_msize, size_t, (void* bytes),
                  { return bytes == nullptr ? SIZE_MAX : checked_heap::sizeOf(bytes, kMsize, caller); })
CHECKED_HEAP_CALL(_expand, void*, (void* bytes, size_t size), {
    // A block never grows or shrinks where it is; the caller keeps it as it was.
    if (bytes == nullptr) {
        return nullptr;
    }
    return checked_heap::sizeOf(bytes, kExpand, caller) == size ? bytes : nullptr;
})
CHECKED_HEAP_CALL(_recalloc, void*, (void* bytes, size_t count, size_t size), {
    return checked_heap::zeroedResize(bytes, count, size, kRecallocResized, caller, [&](size_t bytesWanted) {
        return checked_heap::resize(bytes, bytesWanted, {Request::Realloc}, kRecallocResized, kRecallocFreed, caller);
    });
})
CHECKED_HEAP_CALL(_strdup, char*, (const char* text), { return checked_heap::duplicate(text, caller); })
CHECKED_HEAP_CALL(strdup, char*, (const char* text), { return checked_heap::duplicate(text, caller); })
CHECKED_HEAP_CALL(_wcsdup, wchar_t*, (const wchar_t* text), { return checked_heap::duplicate(text, caller); })
CHECKED_HEAP_CALL(wcsdup, wchar_t*, (const wchar_t* text), { return checked_heap::duplicate(text, caller); })

CHECKED_HEAP_CALL(_aligned_malloc, void*, (size_t size, size_t alignment),
                  { return alignedOffsetMalloc(size, alignment, 0, caller); })
CHECKED_HEAP_CALL(_aligned_offset_malloc, void*, (size_t size, size_t alignment, size_t offset),
                  { return alignedOffsetMalloc(size, alignment, offset, caller); })
CHECKED_HEAP_CALL(_aligned_realloc, void*, (void* bytes, size_t size, size_t alignment),
                  { return alignedOffsetRealloc(bytes, size, alignment, 0, "_aligned_realloc", caller); })
CHECKED_HEAP_CALL(_aligned_offset_realloc, void*, (void* bytes, size_t size, size_t alignment, size_t offset),
                  { return alignedOffsetRealloc(bytes, size, alignment, offset, "_aligned_offset_realloc", caller); })
CHECKED_HEAP_CALL(_aligned_recalloc, void*, (void* bytes, size_t count, size_t size, size_t alignment),
                  { return alignedOffsetRecalloc(bytes, count, size, alignment, 0, "_aligned_recalloc", caller); })
CHECKED_HEAP_CALL(_aligned_offset_recalloc, void*,
                  (void* bytes, size_t count, size_t size, size_t alignment, size_t offset), {
                      return alignedOffsetRecalloc(bytes, count, size, alignment, offset, "_aligned_offset_recalloc",
                                                   caller);
                  })
CHECKED_HEAP_CALL(_aligned_msize, size_t, (void* bytes, size_t alignment, size_t), {
    if (bytes == nullptr || !validAlignment(alignment)) {
        errno = EINVAL;
        return SIZE_MAX;
    }
    return checked_heap::sizeOf(bytes, kAlignedMsize, caller);
})
CHECKED_HEAP_CALL(_aligned_free, void, (void* bytes), { checked_heap::deallocate(bytes, kAlignedFree, caller); })

CHECKED_HEAP_CALL(_getcwd, char*, (char* buffer, int size), {
    char* const made = checked_heap::runtimeCall<char*(__cdecl*)(char*, int)>("_getcwd")(buffer, size);
    return buffer != nullptr ? made : checked_heap::adopted(made, size_t(std::max(size, 0)), caller);
})
CHECKED_HEAP_CALL(_wgetcwd, wchar_t*, (wchar_t * buffer, int size), {
    wchar_t* const made = checked_heap::runtimeCall<wchar_t*(__cdecl*)(wchar_t*, int)>("_wgetcwd")(buffer, size);
    return buffer != nullptr ? made : checked_heap::adopted(made, size_t(std::max(size, 0)), caller);
})
CHECKED_HEAP_CALL(_fullpath, char*, (char* buffer, const char* path, size_t size), {
    using Call = char*(__cdecl*)(char*, const char*, size_t);
    char* const made = checked_heap::runtimeCall<Call>("_fullpath")(buffer, path, size);
    return buffer != nullptr ? made : checked_heap::adopted(made, _MAX_PATH, caller);
})
CHECKED_HEAP_CALL(_wfullpath, wchar_t*, (wchar_t * buffer, const wchar_t* path, size_t size), {
    using Call = wchar_t*(__cdecl*)(wchar_t*, const wchar_t*, size_t);
    wchar_t* const made = checked_heap::runtimeCall<Call>("_wfullpath")(buffer, path, size);
    return buffer != nullptr ? made : checked_heap::adopted(made, _MAX_PATH, caller);
})

// The replaceable operators of the C++ runtime. Plain new gives what the shipped DLL's gets, whose new
// calls the C runtime's malloc: on 32 bits that is 8 bytes, less than the compiler's default for new.
void* operator new(size_t size) {
    return checked_heap::allocateOrThrow(size, {Request::New}, __builtin_return_address(0));
}
void* operator new[](size_t size) {
    return checked_heap::allocateOrThrow(size, {Request::NewArray}, __builtin_return_address(0));
}
void* operator new(size_t size, std::align_val_t alignment) {
    return checked_heap::allocateOrThrow(size, {Request::New, size_t(alignment)}, __builtin_return_address(0));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return checked_heap::allocateOrThrow(size, {Request::NewArray, size_t(alignment)}, __builtin_return_address(0));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return checked_heap::allocateOrNull(size, {Request::New}, __builtin_return_address(0));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return checked_heap::allocateOrNull(size, {Request::NewArray}, __builtin_return_address(0));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return checked_heap::allocateOrNull(size, {Request::New, size_t(alignment)}, __builtin_return_address(0));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return checked_heap::allocateOrNull(size, {Request::NewArray, size_t(alignment)}, __builtin_return_address(0));
}

// A sized delete is told the size that its new was asked for: for an array that the compiler counts, the
// count's bytes in front of it are among them.
#define CHECKED_HEAP_DELETE(parameters, ...)                                                                           \
    void operator delete parameters noexcept {                                                                         \
        checked_heap::deallocate(bytes,                                                                                \
                                 {.name = "delete", .family = Family::New, .when = kFreed __VA_OPT__(, ) __VA_ARGS__}, \
                                 __builtin_return_address(0));                                                         \
    }                                                                                                                  \
    void operator delete[] parameters noexcept {                                                                       \
        checked_heap::deallocate(                                                                                      \
            bytes, {.name = "delete[]", .family = Family::NewArray, .when = kFreed __VA_OPT__(, ) __VA_ARGS__},        \
            __builtin_return_address(0));                                                                              \
    }

CHECKED_HEAP_DELETE((void* bytes))
CHECKED_HEAP_DELETE((void* bytes, size_t size), .sized = true, .size = size)
CHECKED_HEAP_DELETE((void* bytes, std::align_val_t alignment), .alignment = size_t(alignment))
CHECKED_HEAP_DELETE((void* bytes, size_t size, std::align_val_t alignment), .alignment = size_t(alignment),
                    .sized = true, .size = size)
CHECKED_HEAP_DELETE((void* bytes, const std::nothrow_t&))
CHECKED_HEAP_DELETE((void* bytes, std::align_val_t alignment, const std::nothrow_t&), .alignment = size_t(alignment))
