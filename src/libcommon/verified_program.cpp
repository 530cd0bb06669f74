#include "libcommon/verified_program.h"

#include <iterator>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_file_verify.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_string.h"

RK_LOG_SOURCE("rk_file_verify_win");

namespace {

// Empty on failure.
std::string fullPathOf(const char* path) {
    wchar_t full[RK_PATH_SIZE];
    const DWORD length = GetFullPathNameW(ansiToWide(path).c_str(), std::size(full), full, nullptr);
    return length > 0 && length < std::size(full) ? wideToAnsi(full) : std::string{};
}

}  // namespace

VerifiedProgram::VerifiedProgram(const char* exe, const char* signer) {
    if (signer == nullptr) {
        m_accepted = rk_file_verify(exe, nullptr, RK_SIGNATURE_AUTHENTICODE) == RK_OK;
        m_signatureRefused = !m_accepted;
        return;
    }
    const std::string path = fullPathOf(exe);
    m_path = ansiToWide(path.c_str());
    m_file.reset(CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    const DWORD holdError = GetLastError();
    // A missing file is verified all the same, since that is where the refusal is logged.
    m_signatureRefused = rk_file_verify(path.c_str(), signer, RK_SIGNATURE_AUTHENTICODE) != RK_OK;
    if (!m_signatureRefused && !m_file) {
        SetLastError(holdError);
        RK_LOG_OSERROR(RK_ERROR, "%s passed its check but cannot be held unchanged until it is used", path.c_str());
    }
    m_accepted = !m_signatureRefused && m_file;
}
