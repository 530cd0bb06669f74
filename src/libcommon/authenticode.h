// Windows' view of a signed file, as the files behind rk_file_verify.h share it.
#pragma once

#include <windows.h>

#include <wincrypt.h>
#include <wintrust.h>

#include <string>

#include "libcommon/scoped.h"

inline constexpr DWORD kSignatureEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Both ask for no user interface and no revocation check. The subject must outlive the request.
WINTRUST_DATA trustRequest(WINTRUST_FILE_INFO* subject);
WINTRUST_DATA trustRequest(WINTRUST_CATALOG_INFO* subject);

WINTRUST_FILE_INFO trustSubject(const wchar_t* path);

using UniqueCertificate = UniqueResource<const CERT_CONTEXT*, CertFreeCertificateContext>;

// The first signer of a PKCS #7 message, unverified. Failures are logged in the name of function.
class MessageSigner {
public:
    enum class Container : DWORD {
        Executable = CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
        Catalog = CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
    };

    MessageSigner(const char* function, const std::wstring& path, Container container);

    // Both are null when the file has no signer that can be read.
    const CMSG_SIGNER_INFO* info() const { return m_info.get(); }
    UniqueCertificate certificate() const;

private:
    static void closeStore(HCERTSTORE store) { CertCloseStore(store, 0); }

    const char* m_function;
    UniqueResource<HCERTSTORE, closeStore> m_store;
    UniqueResource<HCRYPTMSG, CryptMsgClose> m_message;
    UniqueMallocBlock<CMSG_SIGNER_INFO> m_info;
};
