// Replaces one imported function for the lifetime of an object, to see what the code hands to Windows
// or to make a call fail. The product needs no seam for it: the entry in the import table is swapped.
//
//     const IMPORT_SWAP(CreateThread) noThreads{[](auto...) { return nullptr; }};
//
// Inside the replacement, IMPORT_SWAP(CreateThread)::real(...) is the function that was there before.
// One swap of a function can exist at a time, and it must outlive every thread that may be calling it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

#define IMPORT_SWAP(function) ImportSwap<#function, decltype(&::function)>

// Points every entry of that name in the module's import table at replacement, and returns what they
// held. Throws when the module does not import the name.
void* swapImport(HMODULE module, const char* name, void* replacement);

template <size_t Size>
struct ImportName {
    constexpr ImportName(const char (&name)[Size]) { std::copy_n(name, Size, text); }
    char text[Size];
};

template <ImportName Name, typename Pointer, typename Result, typename... Arguments>
class ImportSwapBase {
public:
    // Without a module it is the test program's own import that is swapped.
    explicit ImportSwapBase(std::function<Result(Arguments...)> replacement, HMODULE module = nullptr)
        : m_module(module != nullptr ? module : GetModuleHandleW(nullptr)) {
        s_replacement = std::move(replacement);
        // The thunks differ only in 32 bits, where Windows and the C runtime have different conventions.
        void* const thunk = std::is_same_v<Pointer, decltype(&windowsThunk)> ? reinterpret_cast<void*>(&windowsThunk)
                                                                             : reinterpret_cast<void*>(&runtimeThunk);
        real = reinterpret_cast<Pointer>(swapImport(m_module, Name.text, thunk));
    }
    ~ImportSwapBase() { swapImport(m_module, Name.text, reinterpret_cast<void*>(real)); }
    ImportSwapBase(const ImportSwapBase&) = delete;
    ImportSwapBase& operator=(const ImportSwapBase&) = delete;

    static inline Pointer real = nullptr;

private:
    static Result WINAPI windowsThunk(Arguments... arguments) { return s_replacement(arguments...); }
    static Result runtimeThunk(Arguments... arguments) { return s_replacement(arguments...); }

    static inline std::function<Result(Arguments...)> s_replacement;
    HMODULE m_module;
};

template <ImportName Name, typename Result, typename... Arguments>
ImportSwapBase<Name, Result (*)(Arguments...), Result, Arguments...>* importSwapFor(Result (*)(Arguments...));

#ifndef _WIN64
template <ImportName Name, typename Result, typename... Arguments>
ImportSwapBase<Name, Result(WINAPI*)(Arguments...), Result, Arguments...>* importSwapFor(Result(WINAPI*)(Arguments...));
#endif

template <ImportName Name, typename Pointer>
using ImportSwap = std::remove_pointer_t<decltype(importSwapFor<Name>(Pointer{}))>;
