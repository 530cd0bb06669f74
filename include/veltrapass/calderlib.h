// What the plug-in imports from Calderlib.dll, the host's common library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef CALDERLIB_EXPORTS
#define CALDERLIB_API __declspec(dllexport)
#else
#define CALDERLIB_API __declspec(dllimport)
#endif

// A lock that the thread which holds it may take again. Each Lock needs its Unlock.
class CALDERLIB_API CManualLock {
public:
    explicit CManualLock(uint32_t spinCount);
    virtual ~CManualLock();
    CManualLock(const CManualLock&) = delete;
    CManualLock& operator=(const CManualLock&) = delete;

    uint32_t Lock();
    uint32_t Unlock();

private:
    struct State;
    State* m_pState;
};

// The host's translations of a few fixed texts.
class CALDERLIB_API UITranslator {
public:
    UITranslator();
    ~UITranslator();

    // The text lives as long as the translator. Null when the key has no translation.
    const wchar_t* operator[](const std::string& key);

    static const std::string ConnectAnyway;
    static const std::string CancelConnection;
    static const std::string ChangeSettings;
    static const std::string KeepMeSafe;
    static const std::string CertAlwaysTrust;
};

// Copies at most size - 1 characters and always terminates dst. Returns the length of src.
CALDERLIB_API size_t safe_strlcpyA(char* dst, const char* src, size_t size);
