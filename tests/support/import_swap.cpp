#include "support/import_swap.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

template <typename T>
T* at(HMODULE module, uintptr_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(module) + offset);
}

void* overwrite(void** entry, void* replacement) {
    DWORD protection = 0;
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
    void* const previous = InterlockedExchangePointer(entry, replacement);
    VirtualProtect(entry, sizeof *entry, protection, &protection);
    return previous;
}

}  // namespace

void* swapImport(HMODULE module, const char* name, void* replacement) {
    const auto* headers = at<IMAGE_NT_HEADERS>(module, at<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    void* previous = nullptr;
    for (const auto* library = at<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name != 0; ++library) {
        auto** entry = at<void*>(module, library->FirstThunk);
        for (const auto* lookup = at<uintptr_t>(module, library->OriginalFirstThunk); *lookup != 0; ++lookup, ++entry) {
            if (!IMAGE_SNAP_BY_ORDINAL(*lookup) &&
                std::strcmp(reinterpret_cast<char*>(at<IMAGE_IMPORT_BY_NAME>(module, *lookup)->Name), name) == 0) {
                previous = overwrite(entry, replacement);
            }
        }
    }
    if (previous == nullptr) {
        throw std::logic_error(std::string{name} + " is not imported");
    }
    return previous;
}
