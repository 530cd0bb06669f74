/*
 * Fills in the records that WinVerifyTrust takes, and reads the first signer from a signed
 * executable or a catalog. MessageSigner's constructor opens the message with its certificate
 * store and copies out the signer's record, which certificate then uses to search that store. When
 * a step fails it is logged and the result stays null.
 */
#include "libcommon/authenticode.h"

#include "libcommon/rk_log.h"

RK_LOG_SOURCE("rk_file_verify_win");

namespace {

WINTRUST_DATA silentRequest(DWORD choice) {
    WINTRUST_DATA request{};
    request.cbStruct = sizeof request;
    request.dwUIChoice = WTD_UI_NONE;
    request.fdwRevocationChecks = WTD_REVOKE_NONE;
    request.dwUnionChoice = choice;
    // No state is kept between calls, so no closing call is needed.
    request.dwStateAction = WTD_STATEACTION_IGNORE;
    request.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    return request;
}

UniqueMallocBlock<CMSG_SIGNER_INFO> readFirstSigner(const char* function, HCRYPTMSG message) {
    DWORD size = 0;
    // The first call only asks for the size. It is larger than the structure, whose pointers lead
    // to data in the same block, so a single free releases everything.
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
        UniqueMallocBlock<CMSG_SIGNER_INFO> info{static_cast<CMSG_SIGNER_INFO*>(calloc(1, size))};
        if (!info) {
            RK_LOG_AS(function, RK_DEBUG, "Memory allocation failure");
            return {};
        }
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, info.get(), &size)) {
            return info;
        }
    }
    RK_LOG_AS(function, RK_DEBUG, "CryptMsgGetParam failed with (%d)", static_cast<int>(GetLastError()));
    return {};
}

}  // namespace

WINTRUST_DATA trustRequest(WINTRUST_FILE_INFO* subject) {
    WINTRUST_DATA request = silentRequest(WTD_CHOICE_FILE);
    // pFile shares a union with pCatalog, so the member set must agree with the choice passed
    // above.
    request.pFile = subject;
    return request;
}

WINTRUST_DATA trustRequest(WINTRUST_CATALOG_INFO* subject) {
    WINTRUST_DATA request = silentRequest(WTD_CHOICE_CATALOG);
    request.pCatalog = subject;
    return request;
}

WINTRUST_FILE_INFO trustSubject(const wchar_t* path) {
    WINTRUST_FILE_INFO subject{};
    subject.cbStruct = sizeof subject;
    // Only the pointer is stored: the path must live as long as the subject.
    subject.pcwszFilePath = path;
    return subject;
}

MessageSigner::MessageSigner(const char* function, const std::wstring& path, Container container)
    : m_function(function) {
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), static_cast<DWORD>(container),
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, m_store.put(), m_message.put(),
                          nullptr)) {
        RK_LOG_AS(function, RK_DEBUG, "CryptQueryObject failed with (%d)", static_cast<int>(GetLastError()));
        return;
    }
    m_info = readFirstSigner(function, m_message.get());
}

UniqueCertificate MessageSigner::certificate() const {
    if (!m_info) {
        return {};
    }
    // This kind of search compares just the issuer and the serial number, so the other fields can
    // stay zero. Both still point into m_info's block.
    CERT_INFO wanted{};
    wanted.Issuer = m_info->Issuer;
    wanted.SerialNumber = m_info->SerialNumber;
    UniqueCertificate found{
        CertFindCertificateInStore(m_store.get(), kSignatureEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr)};
    if (!found) {
        RK_LOG_AS(m_function, RK_DEBUG, "CertFindCertificateInStore failed with (%d)",
                  static_cast<int>(GetLastError()));
    }
    return found;
}
