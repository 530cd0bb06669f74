#include "libcommon/rk_file_verify.h"

#include <gmock/gmock.h>
#include <mscat.h>

#include <tuple>

#include "build_settings.h"
#include "libcommon/ansi_text.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/built_files.h"
#include "support/log_capture.h"
#include "support/no_blocks.h"
#include "support/temp_folder.h"
#include "support/time_stamp_swap.h"

namespace {

using build_settings::kSignerName;
using testing::ElementsAre;

constexpr char kMicrosoft[] = "Microsoft Corporation";
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

int verify(const std::string& path, const char* signer) {
    return rk_file_verify(path.c_str(), signer, RK_SIGNATURE_AUTHENTICODE);
}

TEST(FileVerify, OnlyAnUnchangedFileOfTheNamedSignerPasses) {
    const TempFolder folder;
    std::string bytes = readFile(builtFile(kChildByOther));
    bytes[bytes.size() / 2] ^= 1;
    const std::string altered = folder.write("altered.exe", bytes);

    const struct {
        std::string path;
        const char* signer;
        int expected;
    } cases[] = {
        {builtFile(kChildByOther), kOtherSigner, RK_OK},
        {builtFile(kChildByOther), "other signer", RK_FAILED},
        {builtFile(kChildByOther), "Other Publisher", RK_FAILED},
        {builtFile(kChildByOther), kMicrosoft, RK_FAILED},
        {builtFile(kChildByOther), "", RK_FAILED},
        {builtFile(kUnsignedChild), kOtherSigner, RK_FAILED},
        {altered, kOtherSigner, RK_FAILED},
        {folder / "missing.exe", kOtherSigner, RK_FAILED},
        {folder / "missing.exe", nullptr, RK_OK},
        {"", nullptr, RK_FAILED},
    };
    for (const auto& [path, signer, expected] : cases) {
        EXPECT_EQ(verify(path, signer), expected) << path << " by " << testing::PrintToString(signer);
    }
    EXPECT_EQ(check_signer_by_file(altered.c_str(), kOtherSigner, RK_SIGNATURE_AUTHENTICODE), RK_OK);
}

TEST(FileVerify, AnUnknownSignatureTypeIsRefused) {
    const LogCapture log;
    const std::string path = builtFile(kChildByOther);
    EXPECT_EQ(rk_file_verify(path.c_str(), kOtherSigner, 2), RK_FAILED);
    EXPECT_THAT(log.records(), testing::Contains(LogRecord{RK_DEBUG, "rk_file_verify_win", "check_signature_by_file",
                                                           "unsupported signature type"}));
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("unable to verify file signature: (" + path + ")"));
}

// The checks that name a signer need it; all of them need the file and know Authenticode alone.
TEST(FileVerify, EveryCheckNeedsItsFileItsSignerAndTheOneTypeItKnows) {
    const std::string path = builtFile(kChildByOther);
    using Check = int (*)(const char*, const char*, int);
    constexpr Check bySignature = [](const char* file, const char*, int type) {
        return check_signature_by_file(file, type);
    };
    constexpr Check byCatalog = [](const char* file, const char*, int type) {
        return check_signature_by_catalog(file, type);
    };
    constexpr int kOtherType = RK_SIGNATURE_AUTHENTICODE + 1;
    const struct {
        Check check;
        const char* file;
        const char* signer;
        int type;
        const char* refusal;
    } cases[] = {
        {bySignature, "", kOtherSigner, RK_SIGNATURE_AUTHENTICODE, "invalid input"},
        {check_signer_by_file, nullptr, kOtherSigner, RK_SIGNATURE_AUTHENTICODE, "invalid input"},
        {check_signer_by_file, path.c_str(), "", RK_SIGNATURE_AUTHENTICODE, "invalid input"},
        {check_signer_by_file, path.c_str(), kOtherSigner, kOtherType, "unsupported signature type"},
        {byCatalog, nullptr, kOtherSigner, RK_SIGNATURE_AUTHENTICODE, "invalid input"},
        {byCatalog, path.c_str(), kOtherSigner, kOtherType, "unsupported signature type"},
        {check_signer_by_catalog, "", kOtherSigner, RK_SIGNATURE_AUTHENTICODE, "invalid input"},
        {check_signer_by_catalog, path.c_str(), nullptr, RK_SIGNATURE_AUTHENTICODE, "invalid input"},
        {check_signer_by_catalog, path.c_str(), kOtherSigner, kOtherType, "unsupported signature type"},
    };
    for (const auto& [check, file, signer, type, refusal] : cases) {
        const LogCapture log;
        EXPECT_EQ(check(file, signer, type), RK_FAILED) << refusal;
        EXPECT_THAT(log.messages(), ElementsAre(refusal));
    }
    EXPECT_EQ(check_signer_by_file(path.c_str(), kOtherSigner, RK_SIGNATURE_AUTHENTICODE), RK_OK);
}

// A signer that cannot be read, or whose certificate is not in the signature, is no signer.
TEST(FileVerify, ASignerThatCannotBeReadOrFoundIsNoSigner) {
    const auto signedByOther = [] {
        return check_signer_by_file(builtFile(kChildByOther).c_str(), kOtherSigner, RK_SIGNATURE_AUTHENTICODE);
    };
    const auto denied = [](auto...) { return SetLastError(ERROR_ACCESS_DENIED), FALSE; };
    std::vector<std::string> messages;
    {
        const LogCapture log;
        const IMPORT_SWAP(CryptMsgGetParam) unread{denied};
        EXPECT_EQ(signedByOther(), RK_FAILED);
        messages = log.messages();
    }
    EXPECT_THAT(messages, ElementsAre("CryptMsgGetParam failed with (5)"));
    {
        const LogCapture log;
        // The first size that is asked for is the signer's.
        const IMPORT_SWAP(CryptMsgGetParam)
            unreadOnceSized{[](HCRYPTMSG message, DWORD kind, DWORD index, void* out, DWORD* size) {
                return out == nullptr ? IMPORT_SWAP(CryptMsgGetParam)::real(message, kind, index, out, size)
                                      : (SetLastError(ERROR_ACCESS_DENIED), FALSE);
            }};
        EXPECT_EQ(signedByOther(), RK_FAILED);
        messages = log.messages();
    }
    EXPECT_THAT(messages, ElementsAre("CryptMsgGetParam failed with (5)"));
    {
        const LogCapture log;
        const RefusedBlocks noMemory{
            [](checked_heap::Request request, size_t) { return request == checked_heap::Request::Calloc; }};
        EXPECT_EQ(signedByOther(), RK_FAILED);
        messages = log.messages();
    }
    EXPECT_THAT(messages, ElementsAre("Memory allocation failure"));
    {
        const LogCapture log;
        const IMPORT_SWAP(CertFindCertificateInStore) notFound{[](auto...) -> const CERT_CONTEXT* {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }};
        EXPECT_EQ(signedByOther(), RK_FAILED);
        messages = log.messages();
    }
    EXPECT_THAT(messages, ElementsAre("CertFindCertificateInStore failed with (5)"));
    EXPECT_EQ(signedByOther(), RK_OK);
}

// Windows refuses a query of a signature whose flags, which are reserved, are not 0; Wine does not look.
TEST(FileVerify, TheSignatureIsQueriedWithItsReservedFlagsZero) {
    const IMPORT_SWAP(CryptQueryObject)
        documented{[](DWORD type, const void* object, DWORD content, DWORD format, DWORD flags, auto... rest) {
            if (flags != 0) {
                SetLastError(static_cast<DWORD>(E_INVALIDARG));
                return FALSE;
            }
            return IMPORT_SWAP(CryptQueryObject)::real(type, object, content, format, flags, rest...);
        }};
    EXPECT_EQ(check_signer_by_file(builtFile(kChildByOther).c_str(), kOtherSigner, RK_SIGNATURE_AUTHENTICODE), RK_OK);
}

// A signer whose certificate gives no name cannot be the one asked for.
TEST(FileVerify, ACertificateWithoutANameHasNoSigner) {
    const LogCapture log;
    const IMPORT_SWAP(CertGetNameStringW) nameless{[](auto...) { return SetLastError(ERROR_SUCCESS), DWORD{1}; }};
    EXPECT_EQ(check_signer_by_file(builtFile(kChildByOther).c_str(), kOtherSigner, RK_SIGNATURE_AUTHENTICODE),
              RK_FAILED);
    EXPECT_THAT(log.messages(), ElementsAre("CertGetNameString failed with (0)"));
}

TEST(FileVerify, TheMakersFilesNeedATimeStamp) {
    const LogCapture log;
    const std::string path = builtFile(kChildByMaker);
    EXPECT_EQ(verify(path, kSignerName), RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR | RK_WARN),
                ElementsAre("Falling back to old method to get timestamp for (" + path + ")",
                            "unable to get timestamp from file: (" + path + ")"));
}

TEST(FileVerify, TheKillDateIsTheFirstSecondThatPasses) {
    constexpr uint64_t kBeyond32Bits = 5'000'000'000;
    const LogCapture log;
    const std::string path = builtFile(kChildByMaker);
    TimeStampSwap timeStamp;
    EXPECT_EQ(verify(path, kSignerName), RK_OK);

    timeStamp.set(kBeyond32Bits);
    EXPECT_EQ(rk_file_verify_with_killdate(path.c_str(), kSignerName, 1, kBeyond32Bits), RK_OK);
    EXPECT_EQ(rk_file_verify_with_killdate(path.c_str(), kSignerName, 1, kBeyond32Bits + 1), RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("timestamp expired for file: (" + path + ")."));
    EXPECT_EQ(rk_file_verify_with_killdate(builtFile(kChildByOther).c_str(), kOtherSigner, 1, UINT64_MAX), RK_OK);
    EXPECT_EQ(filetime_to_unix_seconds(FILETIME{}), 0u);
}

// Windows reads each record of a trust request by the size that it states; Wine looks at none of them.
// The check runs in the host's process, where no window of Windows' may appear.
// A check of revocation would go to the network from the host's process, and could wait there.
TEST(FileVerify, TheTrustRequestStatesTheSizeOfItsRecordsAndAsksForNoWindowAndNoRevocationCheck) {
    using Request = std::tuple<DWORD, DWORD, DWORD, DWORD, DWORD>;
    std::vector<Request> requests;
    const IMPORT_SWAP(WinVerifyTrust) spy{[&](HWND window, GUID* action, void* data) {
        const auto* const request = static_cast<const WINTRUST_DATA*>(data);
        requests.emplace_back(
            request->cbStruct,
            request->dwUnionChoice == WTD_CHOICE_FILE ? request->pFile->cbStruct : request->pCatalog->cbStruct,
            request->dwUIChoice, request->fdwRevocationChecks, request->dwProvFlags);
        return IMPORT_SWAP(WinVerifyTrust)::real(window, action, data);
    }};
    const TimeStampSwap timeStamp;
    EXPECT_EQ(verify(builtFile(kChildByMaker), kSignerName), RK_OK);
    EXPECT_THAT(requests, ElementsAre(Request{sizeof(WINTRUST_DATA), sizeof(WINTRUST_FILE_INFO), WTD_UI_NONE,
                                              WTD_REVOKE_NONE, WTD_REVOCATION_CHECK_NONE}));
}

TEST(FileVerify, TheTrustProvidersStateIsClosedWhateverItsVerdict) {
    std::vector<DWORD> actions;
    const IMPORT_SWAP(WinVerifyTrustEx) spy{[&](HWND window, GUID* action, WINTRUST_DATA* request) {
        actions.push_back(request->dwStateAction);
        return IMPORT_SWAP(WinVerifyTrustEx)::real(window, action, request);
    }};
    const TimeStampSwap timeStamp;
    uint64_t time = 0;
    EXPECT_EQ(GetTimestamp(builtFile(kChildByMaker).c_str(), &time), RK_OK);
    EXPECT_EQ(GetTimestamp(builtFile(kUnsignedChild).c_str(), &time), RK_FAILED);
    EXPECT_THAT(actions, ElementsAre(WTD_STATEACTION_VERIFY, WTD_STATEACTION_CLOSE, WTD_STATEACTION_VERIFY,
                                     WTD_STATEACTION_CLOSE));
}

// Without the trust provider's data or its signer there is no time stamp to read, and a time needs a place.
TEST(FileVerify, ATimeStampNeedsTheProvidersDataItsSignerAndAPlace) {
    const std::string path = builtFile(kChildByMaker);
    uint64_t time = 1;
    {
        const LogCapture log;
        const IMPORT_SWAP(WTHelperProvDataFromStateData) noData{[](auto) { return nullptr; }};
        EXPECT_EQ(GetTimestampFromFileSignature(path.c_str(), &time), RK_FAILED);
        EXPECT_THAT(log.messages(RK_ERROR),
                    ElementsAre("unable to get Data using WTHelperProvDataFromStateData for [" + path + "]"));
    }
    {
        const LogCapture log;
        const IMPORT_SWAP(WTHelperGetProvSignerFromChain) noSigner{[](auto...) { return nullptr; }};
        EXPECT_EQ(GetTimestampFromFileSignature(path.c_str(), &time), RK_FAILED);
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("unable to get signer from chain for [" + path + "]"));
    }
    const LogCapture log;
    EXPECT_EQ(GetTimestampFromFileSignature(nullptr, &time), RK_FAILED);
    EXPECT_EQ(GetTimestampFromFileSignatureByOID(nullptr, &time), RK_FAILED);
    EXPECT_EQ(GetTimestampFromFileSignatureByOID(path.c_str(), nullptr), RK_FAILED);
    EXPECT_THAT(log.messages(), ElementsAre("invalid input", "invalid input"));
    EXPECT_EQ(time, 1u);
}

// An attribute with one encoded value.
struct Attribute {
    Attribute(const char* oid, std::string encoded) : bytes(std::move(encoded)) {
        entry = {const_cast<char*>(oid), 1, &value};
    }

    std::string bytes;
    CRYPT_ATTR_BLOB value{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    CRYPT_ATTRIBUTE entry;
};

// No tool here writes the older kind of time stamp, so the file's signer is shown with itself as its
// counter-signer, which has this one attribute.
int timeFromCounterSignature(Attribute attribute, uint64_t* time) {
    std::optional<Attribute> counterSignature;
    const IMPORT_SWAP(CryptMsgGetParam) swap{[&](HCRYPTMSG message, DWORD kind, DWORD index, void* out, DWORD* size) {
        const BOOL result = IMPORT_SWAP(CryptMsgGetParam)::real(message, kind, index, out, size);
        if (auto* const signer = static_cast<CMSG_SIGNER_INFO*>(out)) {
            CMSG_SIGNER_INFO counterSigner = *signer;
            counterSigner.AuthAttrs = {1, &attribute.entry};
            BYTE encoded[4096];
            DWORD length = sizeof encoded;
            EXPECT_TRUE(CryptEncodeObject(kEncoding, PKCS7_SIGNER_INFO, &counterSigner, encoded, &length));
            counterSignature.emplace("1.2.840.113549.1.9.6", std::string(encoded, encoded + length));
            signer->UnauthAttrs = {1, &counterSignature->entry};
        }
        return result;
    }};
    return GetTimestamp(builtFile(kChildByMaker).c_str(), time);
}

TEST(FileVerify, TheCounterSignaturesOwnAttributeIsTheFallback) {
    constexpr char kSigningTime[] = "1.2.840.113549.1.9.5";
    const std::string newYear2025 = std::string{"\x17\x0D"} + "250101000000Z";
    uint64_t time = 1;
    EXPECT_EQ(timeFromCounterSignature({kSigningTime, newYear2025}, &time), RK_OK);
    EXPECT_EQ(time, 1735689600u);
    EXPECT_EQ(timeFromCounterSignature({"1.2.3.4", newYear2025}, &time), RK_OK);
    EXPECT_EQ(time, 0u);
    EXPECT_LT(timeFromCounterSignature({kSigningTime, "\x02\x01\x07"}, &time), 0);
}

// A signer's attributes are read as they stand; what cannot be decoded comes back as Windows' reason.
TEST(FileVerify, TheTimeAndTheCounterSignerAreReadFromTheirAttributes) {
    constexpr char kSigningTime[] = "1.2.840.113549.1.9.5";
    const std::string newYear2025 = std::string{"\x17\x0D"} + "250101000000Z";
    const std::string anInteger = "\x02\x01\x07";
    struct Case {
        Attribute attribute;
        HRESULT result;
        uint64_t time;
    };
    Case cases[] = {
        {{kSigningTime, newYear2025}, S_OK, 1735689600},
        {{"1.2.3.4", newYear2025}, S_OK, 1},
        {{kSigningTime, anInteger}, CRYPT_E_ASN1_BADTAG, 1},
    };
    for (Case& row : cases) {
        CMSG_SIGNER_INFO signer{};
        signer.AuthAttrs = {1, &row.attribute.entry};
        uint64_t time = 1;
        EXPECT_EQ(get_signing_time(&signer, &time), row.result) << row.attribute.entry.pszObjId;
        EXPECT_EQ(time, row.time);
    }
    uint64_t time = 1;
    EXPECT_EQ(get_signing_time(nullptr, &time), E_INVALIDARG);

    Attribute counterSignature{"1.2.840.113549.1.9.6", anInteger};
    CMSG_SIGNER_INFO signer{};
    signer.UnauthAttrs = {1, &counterSignature.entry};
    CMSG_SIGNER_INFO* counterSigner = &signer;
    EXPECT_EQ(get_counter_signer(&signer, &counterSigner), CRYPT_E_ASN1_BADTAG);
    EXPECT_EQ(counterSigner, nullptr);
    EXPECT_EQ(get_counter_signer(&signer, nullptr), E_INVALIDARG);
}

// Wine's catalog database is empty, so here every file is listed in the one catalog that a test names.
class Catalogs : public testing::Test {
protected:
    const std::string file = builtFile(kUnsignedChild);
    std::string catalog;
    LONG verdict = ERROR_SUCCESS;
    std::string hash;
    std::vector<std::string> asked;
    int openContexts = 0;
    bool described = true;

private:
    IMPORT_SWAP(CryptCATAdminEnumCatalogFromHash)
    m_find{[&](HCATADMIN, BYTE* bytes, DWORD size, auto...) {
        hash.assign(bytes, bytes + size);
        ++openContexts;
        return this;
    }};
    IMPORT_SWAP(CryptCATCatalogInfoFromContext)
    m_describe{[&](HCATINFO, CATALOG_INFO* info, DWORD) {
        return described && rk_mbs_to_wcs(info->wszCatalogFile, catalog.c_str(), MAX_PATH) != nullptr;
    }};
    IMPORT_SWAP(CryptCATAdminReleaseCatalogContext) m_release{[&](auto...) { return openContexts--; }};
    IMPORT_SWAP(WinVerifyTrust)
    m_trust{[&](HWND window, GUID* action, void* data) {
        const auto* const request = static_cast<WINTRUST_DATA*>(data);
        if (request->dwUnionChoice != WTD_CHOICE_CATALOG) {
            return IMPORT_SWAP(WinVerifyTrust)::real(window, action, data);
        }
        const WINTRUST_CATALOG_INFO& subject = *request->pCatalog;
        asked = {wideToAnsi(subject.pcwszCatalogFilePath), wideToAnsi(subject.pcwszMemberFilePath),
                 wideToAnsi(subject.pcwszMemberTag)};
        return verdict;
    }};
};

TEST_F(Catalogs, AFileInATrustedCatalogOfWindowsPassesAsMicrosofts) {
    catalog = builtFile("signed\\by_windows.cat");
    EXPECT_EQ(verify(file, kMicrosoft), RK_OK);
    std::string tag;
    for (const unsigned char byte : hash) {
        tag += {"0123456789ABCDEF"[byte / 16], "0123456789ABCDEF"[byte % 16]};
    }
    EXPECT_THAT(asked, ElementsAre(catalog, file, tag));

    verdict = TRUST_E_BAD_DIGEST;
    EXPECT_EQ(verify(file, kMicrosoft), RK_FAILED);
    EXPECT_EQ(openContexts, 0);
}

// Without the catalog administrator, the file's hash or the catalog's description, no catalog lists the file.
TEST_F(Catalogs, AFileIsInNoCatalogThatCannotBeSearchedOrDescribed) {
    catalog = builtFile("signed\\by_windows.cat");
    const auto listed = [&](const std::string& path) {
        return std::pair{check_signature_by_catalog(path.c_str(), RK_SIGNATURE_AUTHENTICODE),
                         check_signer_by_catalog(path.c_str(), kMicrosoft, RK_SIGNATURE_AUTHENTICODE)};
    };
    const std::pair both{RK_OK, RK_OK};
    const std::pair neither{RK_FAILED, RK_FAILED};
    EXPECT_EQ(listed(file), both);
    EXPECT_EQ(listed(file + ".missing"), neither);
    {
        const IMPORT_SWAP(CryptCATAdminAcquireContext) noAdmin{[](auto...) { return FALSE; }};
        EXPECT_EQ(listed(file), neither);
    }
    {
        const IMPORT_SWAP(CryptCATAdminCalcHashFromFileHandle) noHash{[](HANDLE, DWORD* size, BYTE* out, DWORD) {
            *size = 20;
            return out == nullptr;
        }};
        EXPECT_EQ(listed(file), neither);
    }
    described = false;
    EXPECT_EQ(listed(file), neither);
    EXPECT_EQ(openContexts, 0);
}

TEST_F(Catalogs, AnotherPublishersCatalogPassesNothing) {
    catalog = builtFile("signed\\by_other.cat");
    EXPECT_EQ(verify(file, kMicrosoft), RK_FAILED);
    EXPECT_EQ(verify(file, kOtherSigner), RK_FAILED);
    EXPECT_EQ(check_signer_by_catalog(file.c_str(), kOtherSigner, RK_SIGNATURE_AUTHENTICODE), RK_OK);
}

}  // namespace
