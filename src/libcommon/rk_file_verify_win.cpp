#include "libcommon/rk_file_verify.h"

#include <mscat.h>
#include <softpub.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "libcommon/ansi_text.h"
#include "libcommon/authenticode.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"

RK_LOG_SOURCE("rk_file_verify_win");

namespace {

constexpr char kCatalogSigner[] = "Microsoft Corporation";

bool isGiven(const char* function, const char* text) {
    if (!rk_str_is_set(text)) {
        RK_LOG_AS(function, RK_DEBUG, "invalid input");
        return false;
    }
    return true;
}

bool isSupported(const char* function, int type) {
    if (type != RK_SIGNATURE_AUTHENTICODE) {
        RK_LOG_AS(function, RK_DEBUG, "unsupported signature type");
        return false;
    }
    return true;
}

int verifyTrust(const char* function, const char* file, HWND window, WINTRUST_DATA request) {
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    if (WinVerifyTrust(window, &action, &request) != ERROR_SUCCESS) {
        RK_LOG_AS(function, RK_DEBUG, "unable to verify trust for [%s]: %u", file,
                  static_cast<unsigned>(GetLastError()));
        return RK_FAILED;
    }
    return RK_OK;
}

// Empty when the certificate has no such name.
std::wstring subjectName(const CERT_CONTEXT* certificate, DWORD kind, const char* attribute = nullptr) {
    wchar_t name[512];
    const DWORD count = CertGetNameStringW(certificate, kind, 0, const_cast<char*>(attribute), name, std::size(name));
    return count > 1 && count <= std::size(name) ? std::wstring{name, count - 1} : std::wstring{};
}

// Compares in UTF-16: on the way to the ANSI code page a look-alike letter could become the real one.
int compareSigner(const char* function, const CERT_CONTEXT* certificate, const char* signer) {
    const std::wstring name = subjectName(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE);
    if (name.empty()) {
        RK_LOG_AS(function, RK_DEBUG, "CertGetNameString failed with (%d)", static_cast<int>(GetLastError()));
        return RK_FAILED;
    }
    if (name != ansiToWide(signer)) {
        RK_LOG_AS(function, RK_DEBUG, "signer comparison failed");
        return RK_FAILED;
    }
    return RK_OK;
}

// Empty on failure.
std::vector<BYTE> catalogHashOf(const std::wstring& path) {
    const UniqueHandle file{CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr)};
    if (!file) {
        return {};
    }
    // Whether the size query itself counts as a success differs between versions of Windows.
    DWORD size = 0;
    CryptCATAdminCalcHashFromFileHandle(file.get(), &size, nullptr, 0);
    std::vector<BYTE> hash(size);
    if (hash.empty() || !CryptCATAdminCalcHashFromFileHandle(file.get(), &size, hash.data(), 0)) {
        return {};
    }
    return hash;
}

std::wstring memberTagOf(const std::vector<BYTE>& hash) {
    std::wstring tag;
    for (const BYTE byte : hash) {
        wchar_t digits[sizeof "FF"];
        rk_snwprintf(digits, std::size(digits), L"%02X", byte);
        tag += digits;
    }
    return tag;
}

void releaseCatalogAdmin(HCATADMIN admin) {
    CryptCATAdminReleaseContext(admin, 0);
}

struct CatalogEntry {
    std::wstring catalogPath;
    std::wstring memberTag;
};

// The first system catalog that lists the file.
std::optional<CatalogEntry> findInCatalogs(const std::wstring& path) {
    UniqueResource<HCATADMIN, releaseCatalogAdmin> admin;
    if (!CryptCATAdminAcquireContext(admin.put(), nullptr, 0)) {
        return std::nullopt;
    }
    std::vector<BYTE> hash = catalogHashOf(path);
    if (hash.empty()) {
        return std::nullopt;
    }
    const HCATINFO catalog = CryptCATAdminEnumCatalogFromHash(admin.get(), hash.data(), hash.size(), 0, nullptr);
    if (catalog == nullptr) {
        return std::nullopt;
    }
    const ScopeExit release{[&] { CryptCATAdminReleaseCatalogContext(admin.get(), catalog, 0); }};
    CATALOG_INFO info{};
    info.cbStruct = sizeof info;
    if (!CryptCATCatalogInfoFromContext(catalog, &info, 0)) {
        return std::nullopt;
    }
    return CatalogEntry{info.wszCatalogFile, memberTagOf(hash)};
}

}  // namespace

int rk_file_verify(const char* file, const char* signer, int type) {
    return rk_file_verify_with_killdate(file, signer, type, build_settings::kKillDate);
}

int rk_file_verify_with_killdate(const char* file, const char* signer, int type, uint64_t killDate) {
    if (!isGiven(__func__, file)) {
        return RK_FAILED;
    }
    if (signer == nullptr) {
        RK_LOG(RK_DEBUG, "file verification bypassed: file = [%s], signer = [%s], type = [%d]", file, "(null)", type);
        return RK_OK;
    }

    RK_LOG(RK_TRACE, "verifying file signature: file = [%s], signer = [%s], type = [%d]", file, signer, type);
    if (verify_by_file(file, signer, type) == RK_OK) {
        RK_LOG(RK_TRACE, "file signature verified by file.");
    } else if (verify_by_catalog(file, signer, type) == RK_OK) {
        RK_LOG(RK_TRACE, "file signature verified by catalog.");
    } else {
        RK_LOG(RK_ERROR, "unable to verify file signature: (%s)", file);
        return RK_FAILED;
    }

    if (std::strcmp(signer, build_settings::kSignerName) != 0) {
        return RK_OK;
    }
    uint64_t signingTime = 0;
    if (GetTimestamp(file, &signingTime) < 0) {
        RK_LOG(RK_ERROR, "unable to get timestamp from file: (%s)", file);
        return RK_FAILED;
    }
    if (signingTime < killDate) {
        RK_LOG(RK_ERROR, "timestamp expired for file: (%s).", file);
        return RK_FAILED;
    }
    return RK_OK;
}

int verify_by_file(const char* file, const char* signer, int type) {
    return rk_status(isGiven(__func__, file) && isGiven(__func__, signer) &&
                     check_signature_by_file(file, type) == RK_OK && check_signer_by_file(file, signer, type) == RK_OK);
}

int verify_by_catalog(const char* file, const char* signer, int type) {
    return rk_status(isGiven(__func__, file) && isGiven(__func__, signer) && std::strcmp(signer, kCatalogSigner) == 0 &&
                     check_signature_by_catalog(file, type) == RK_OK &&
                     check_signer_by_catalog(file, signer, type) == RK_OK);
}

int check_signature_by_file(const char* file, int type) {
    if (!isGiven(__func__, file) || !isSupported(__func__, type)) {
        return RK_FAILED;
    }
    const std::wstring path = ansiToWide(file);
    WINTRUST_FILE_INFO subject = trustSubject(path.c_str());
    return verifyTrust(__func__, file, static_cast<HWND>(INVALID_HANDLE_VALUE), trustRequest(&subject));
}

int check_signer_by_file(const char* file, const char* signer, int type) {
    if (!isGiven(__func__, file) || !isGiven(__func__, signer) || !isSupported(__func__, type)) {
        return RK_FAILED;
    }
    const MessageSigner message{__func__, ansiToWide(file), MessageSigner::Container::Executable};
    const UniqueCertificate certificate = message.certificate();
    return certificate ? compareSigner(__func__, certificate.get(), signer) : RK_FAILED;
}

int check_signature_by_catalog(const char* file, int type) {
    if (!isGiven(__func__, file) || !isSupported(__func__, type)) {
        return RK_FAILED;
    }
    RK_LOG(RK_TRACE, "checking signature by catalog (%s)", file);
    const std::wstring path = ansiToWide(file);
    const std::optional<CatalogEntry> entry = findInCatalogs(path);
    if (!entry) {
        return RK_FAILED;
    }
    WINTRUST_CATALOG_INFO subject{};
    subject.cbStruct = sizeof subject;
    subject.pcwszCatalogFilePath = entry->catalogPath.c_str();
    subject.pcwszMemberTag = entry->memberTag.c_str();
    subject.pcwszMemberFilePath = path.c_str();
    return verifyTrust(__func__, file, nullptr, trustRequest(&subject));
}

int check_signer_by_catalog(const char* file, const char* signer, int type) {
    if (!isGiven(__func__, file) || !isGiven(__func__, signer) || !isSupported(__func__, type)) {
        return RK_FAILED;
    }
    const std::optional<CatalogEntry> entry = findInCatalogs(ansiToWide(file));
    if (!entry) {
        return RK_FAILED;
    }
    const MessageSigner message{__func__, entry->catalogPath, MessageSigner::Container::Catalog};
    const UniqueCertificate certificate = message.certificate();
    if (!certificate) {
        return RK_FAILED;
    }
    if (subjectName(certificate.get(), CERT_NAME_ATTR_TYPE, szOID_ORGANIZATION_NAME) == ansiToWide(signer)) {
        return RK_OK;
    }
    return compareSigner(__func__, certificate.get(), signer);
}
