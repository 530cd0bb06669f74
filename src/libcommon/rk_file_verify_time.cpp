#include "libcommon/rk_file_verify.h"

#include <softpub.h>

#include <algorithm>
#include <string>

#include "libcommon/ansi_text.h"
#include "libcommon/authenticode.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"

RK_LOG_SOURCE("rk_file_verify_win");

namespace {

// The first value of the first attribute of that kind, or null.
const CRYPT_ATTR_BLOB* findAttribute(const CRYPT_ATTRIBUTES& attributes, const char* oid) {
    const CRYPT_ATTRIBUTE* const found = CertFindAttribute(oid, attributes.cAttr, attributes.rgAttr);
    return found != nullptr && found->cValue > 0 ? found->rgValue : nullptr;
}

HRESULT decode(const char* structure, const CRYPT_ATTR_BLOB& value, void* out, DWORD* size) {
    if (CryptDecodeObject(kSignatureEncoding, structure, value.pbData, value.cbData, 0, out, size)) {
        return S_OK;
    }
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

int GetTimestamp(const char* file, uint64_t* time) {
    if (GetTimestampFromFileSignature(file, time) == RK_OK) {
        return RK_OK;
    }
    RK_LOG(RK_WARN, "Falling back to old method to get timestamp for (%s)", file);
    return GetTimestampFromFileSignatureByOID(file, time);
}

int GetTimestampFromFileSignature(const char* file, uint64_t* time) {
    if (file == nullptr || time == nullptr) {
        return RK_FAILED;
    }
    const std::wstring path = ansiToWide(file);
    const auto noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO subject = trustSubject(path.c_str());
    WINTRUST_DATA request = trustRequest(&subject);
    request.dwStateAction = WTD_STATEACTION_VERIFY;
    // The provider keeps its state after a refusal too.
    const ScopeExit closeState{[&] {
        request.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrustEx(noWindow, &action, &request);
    }};
    if (WinVerifyTrustEx(noWindow, &action, &request) != S_OK) {
        RK_LOG(RK_ERROR, "unable to verify trust for [%s]: %u", file, static_cast<unsigned>(GetLastError()));
        return RK_FAILED;
    }

    CRYPT_PROVIDER_DATA* const provider = WTHelperProvDataFromStateData(request.hWVTStateData);
    if (provider == nullptr) {
        RK_LOG(RK_ERROR, "unable to get Data using WTHelperProvDataFromStateData for [%s]", file);
        return RK_FAILED;
    }
    const CRYPT_PROVIDER_SGNR* const signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (signer == nullptr) {
        RK_LOG(RK_ERROR, "unable to get signer from chain for [%s]", file);
        return RK_FAILED;
    }
    if (signer->csCounterSigners == 0) {
        return RK_FAILED;
    }
    *time = filetime_to_unix_seconds(signer->pasCounterSigners[0].sftVerifyAsOf);
    RK_LOG(RK_TRACE, "timestamp for (%s) - %llu", file, *time);
    return RK_OK;
}

int GetTimestampFromFileSignatureByOID(const char* file, uint64_t* time) {
    if (file == nullptr || time == nullptr) {
        RK_LOG(RK_DEBUG, "invalid input");
        return RK_FAILED;
    }
    const MessageSigner signer{__func__, ansiToWide(file), MessageSigner::Container::Executable};
    if (signer.info() == nullptr) {
        return RK_FAILED;
    }
    UniqueMallocBlock<CMSG_SIGNER_INFO> counterSigner;
    if (const HRESULT result = get_counter_signer(signer.info(), counterSigner.put()); FAILED(result)) {
        return result;
    }
    uint64_t signingTime = 0;
    if (const HRESULT result = get_signing_time(counterSigner.get(), &signingTime); FAILED(result)) {
        return result;
    }
    *time = signingTime;
    return RK_OK;
}

HRESULT get_counter_signer(const CMSG_SIGNER_INFO* signer, CMSG_SIGNER_INFO** counterSigner) {
    if (signer == nullptr || counterSigner == nullptr) {
        return E_INVALIDARG;
    }
    *counterSigner = nullptr;
    const CRYPT_ATTR_BLOB* const value = findAttribute(signer->UnauthAttrs, szOID_RSA_counterSign);
    if (value == nullptr) {
        return S_OK;
    }
    DWORD size = 0;
    if (const HRESULT result = decode(PKCS7_SIGNER_INFO, *value, nullptr, &size); FAILED(result)) {
        return result;
    }
    UniqueMallocBlock<CMSG_SIGNER_INFO> decoded{static_cast<CMSG_SIGNER_INFO*>(malloc(size))};
    const HRESULT result = decoded ? decode(PKCS7_SIGNER_INFO, *value, decoded.get(), &size) : E_OUTOFMEMORY;
    if (SUCCEEDED(result)) {
        *counterSigner = decoded.release();
    }
    return result;
}

HRESULT get_signing_time(const CMSG_SIGNER_INFO* signer, uint64_t* time) {
    if (signer == nullptr || time == nullptr) {
        return E_INVALIDARG;
    }
    const CRYPT_ATTR_BLOB* const value = findAttribute(signer->AuthAttrs, szOID_RSA_signingTime);
    if (value == nullptr) {
        return S_OK;
    }
    FILETIME signingTime{};
    DWORD size = sizeof signingTime;
    const HRESULT result = decode(szOID_RSA_signingTime, *value, &signingTime, &size);
    if (SUCCEEDED(result)) {
        *time = filetime_to_unix_seconds(signingTime);
    }
    return result;
}

uint64_t filetime_to_unix_seconds(const FILETIME& time) {
    constexpr uint64_t kTicksPerSecond = 10'000'000;
    constexpr uint64_t kSecondsFrom1601To1970 = 11'644'473'600;
    const ULARGE_INTEGER ticks{{time.dwLowDateTime, time.dwHighDateTime}};
    // Wrapped, an early time would lie beyond every kill date.
    return std::max(ticks.QuadPart / kTicksPerSecond, kSecondsFrom1601To1970) - kSecondsFrom1601To1970;
}
