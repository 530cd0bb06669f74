/*
 * Provides a lock built on a Windows critical section, a lookup of fixed English button texts and
 * a bounded string copy. They share no state.
 */
#include "veltrapass/calderlib.h"

#include <windows.h>

#include <string_view>
#include <utility>

struct CManualLock::State {
    CRITICAL_SECTION section;
};

CManualLock::CManualLock(uint32_t spinCount) : m_pState(new State) {
    InitializeCriticalSectionAndSpinCount(&m_pState->section, spinCount);
}

CManualLock::~CManualLock() {
    DeleteCriticalSection(&m_pState->section);
    delete m_pState;
}

// A critical section is recursive: the owning thread may lock again without blocking, but must
// unlock as many times as it has locked. The result is 0 in every case.
uint32_t CManualLock::Lock() {
    EnterCriticalSection(&m_pState->section);
    return 0;
}

uint32_t CManualLock::Unlock() {
    LeaveCriticalSection(&m_pState->section);
    return 0;
}

const std::string UITranslator::ConnectAnyway = "ConnectAnyway";
const std::string UITranslator::CancelConnection = "CancelConnection";
const std::string UITranslator::ChangeSettings = "ChangeSettings";
const std::string UITranslator::KeepMeSafe = "KeepMeSafe";
const std::string UITranslator::CertAlwaysTrust = "CertAlwaysTrust";

UITranslator::UITranslator() = default;
UITranslator::~UITranslator() = default;

// Returns a string literal, which the caller must not free and which stays valid, or null for an
// unknown key.
const wchar_t* UITranslator::operator[](const std::string& key) {
    const std::pair<const std::string*, const wchar_t*> translations[] = {
        {&ConnectAnyway, L"Connect Anyway"},
        {&CancelConnection, L"Cancel Connection"},
        {&ChangeSettings, L"Change Settings\u2026"},
        {&KeepMeSafe, L"Keep Me Safe"},
        {&CertAlwaysTrust, L"Always trust this server"},
    };
    for (const auto& [name, text] : translations) {
        if (*name == key) {
            return text;
        }
    }
    return nullptr;
}

// Returns the full length of src, so a result of at least size means that the text was cut:
// "abcdef" with size 4 stores "abc" and returns 6. A null src counts as empty; with a null dst or
// size 0 nothing is written and only the length is returned.
size_t safe_strlcpyA(char* dst, const char* src, size_t size) {
    const std::string_view text = src != nullptr ? src : "";
    if (dst != nullptr && size > 0) {
        dst[text.copy(dst, size - 1)] = '\0';
    }
    return text.size();
}
