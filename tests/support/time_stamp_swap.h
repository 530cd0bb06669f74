#pragma once

#include <windows.h>

#include <wintrust.h>

#include <cstdint>

#include "support/import_swap.h"

// Gives every file whose signature is valid a time stamp, which Wine's trust provider never shows.
// The signature and its signer are still checked for real.
class TimeStampSwap {
public:
    // module is the one that verifies: the plug-in, or without it the test program.
    explicit TimeStampSwap(HMODULE module = nullptr);

    // Until this is called, the time is the earliest that the build's kill date accepts.
    void set(uint64_t unixSeconds);

private:
    CRYPT_PROVIDER_SGNR m_counterSigner{};
    CRYPT_PROVIDER_SGNR m_signer{};
    IMPORT_SWAP(WTHelperGetProvSignerFromChain) m_swap;
};
