// Whether a file carries a valid Authenticode signature of an expected signer. Revocation is not
// checked, so nothing here waits for the network. Any thread may call; nothing is kept between calls.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <cstdint>

// The only signature type there is.
inline constexpr int RK_SIGNATURE_AUTHENTICODE = 1;

// signer is the simple display name of the signing certificate, compared exactly. A null signer means
// no check at all. "Microsoft Corporation" may also have signed through a system catalog. A file of
// the maker's own signer needs a time stamp that is not before the kill date, in Unix seconds.
int rk_file_verify(const char* file, const char* signer, int type);
int rk_file_verify_with_killdate(const char* file, const char* signer, int type, uint64_t killDate);

// The signature and its signer, without the kill date.
int verify_by_file(const char* file, const char* signer, int type);
int verify_by_catalog(const char* file, const char* signer, int type);

// A signer's name proves nothing until the signature has been checked as well.
int check_signature_by_file(const char* file, int type);
int check_signer_by_file(const char* file, const char* signer, int type);
int check_signature_by_catalog(const char* file, int type);
// Accepts the organisation too: that is where Windows' own catalogs name their publisher.
int check_signer_by_catalog(const char* file, const char* signer, int type);

// The time of the signature's time stamp in Unix seconds, UTC. The first tries the other two in turn:
// the trust provider, then the counter-signature's own attribute, which gives 0 when it is absent.
// A failure is negative, but may be an HRESULT.
int GetTimestamp(const char* file, uint64_t* time);
int GetTimestampFromFileSignature(const char* file, uint64_t* time);
int GetTimestampFromFileSignatureByOID(const char* file, uint64_t* time);

// Null when there is no counter-signature; otherwise the caller releases it with free.
HRESULT get_counter_signer(const CMSG_SIGNER_INFO* signer, CMSG_SIGNER_INFO** counterSigner);
// Leaves time as it is when the signer states none.
HRESULT get_signing_time(const CMSG_SIGNER_INFO* signer, uint64_t* time);

// A time before 1970 gives 0.
uint64_t filetime_to_unix_seconds(const FILETIME& time);
