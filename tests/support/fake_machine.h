// Makes the test program see another machine or account, for the lifetime of an object.
#pragma once

#include <windows.h>

#include <string_view>

#include "libcommon/scoped.h"
#include "support/import_swap.h"

// Answers the look-up of one function by its name. One can exist at a time.
class FakeExport {
public:
    template <typename Function>
    FakeExport(std::string_view name, Function* function)
        : m_lookUp([=](HMODULE module, const char* wanted) {
              return wanted == name ? functionCast<FARPROC>(function)
                                    : IMPORT_SWAP(GetProcAddress)::real(module, wanted);
          }) {}

private:
    IMPORT_SWAP(GetProcAddress) m_lookUp;
};

// Takes a PROCESSOR_ARCHITECTURE_ value.
class FakeArchitecture {
public:
    explicit FakeArchitecture(WORD architecture) { s_architecture = architecture; }

private:
    static void WINAPI describe(SYSTEM_INFO* info) { info->wProcessorArchitecture = s_architecture; }

    static inline WORD s_architecture = 0;
    FakeExport m_export{"GetNativeSystemInfo", describe};
};

// Every token's user is LocalSystem.
class FakeLocalSystem {
private:
    SID m_sid{SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {SECURITY_LOCAL_SYSTEM_RID}};
    IMPORT_SWAP(GetTokenInformation)
    m_information{[this](HANDLE token, TOKEN_INFORMATION_CLASS kind, void* block, DWORD size, DWORD* needed) {
        const BOOL result = IMPORT_SWAP(GetTokenInformation)::real(token, kind, block, size, needed);
        if (result && kind == TokenUser) {
            static_cast<TOKEN_USER*>(block)->User.Sid = &m_sid;
        }
        return result;
    }};
};
