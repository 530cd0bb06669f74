#pragma once

#include <string>

#include "libcommon/scoped.h"

// A program or library that has passed rk_file_verify. While this object lives, the file can be neither
// changed nor replaced, so what is started or loaded meanwhile from its path is what was verified.
class VerifiedProgram {
public:
    // A null signer means no check, as it does for rk_file_verify.
    VerifiedProgram(const char* exe, const char* signer);

    // False when the file must not be used: its signature was refused, or it could not be held.
    explicit operator bool() const { return m_accepted; }
    bool signatureRefused() const { return m_signatureRefused; }

    // The full path, as the application name of CreateProcess: left to the command line, Windows would
    // search other folders first and try other extensions. Null when there was no check.
    const wchar_t* path() const { return m_file ? m_path.c_str() : nullptr; }

private:
    std::wstring m_path;
    UniqueHandle m_file;
    bool m_signatureRefused = false;
    bool m_accepted = false;
};
