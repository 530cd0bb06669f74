// libcrypto inside a DLL that its host may unload.
#pragma once

#include <openssl/bio.h>

#include "libcommon/scoped.h"

// Must be alive around every call of libcrypto, and be declared before the objects that it makes.
//
// The first one starts libcrypto without its exit handler; the DLL's unloading stops it. Each one ends
// by freeing what libcrypto keeps for the calling thread, which no other thread could free later.
class OpenSslUse {
public:
    OpenSslUse();
    ~OpenSslUse();
    OpenSslUse(const OpenSslUse&) = delete;
    OpenSslUse& operator=(const OpenSslUse&) = delete;

    // Makes RC4 available from now on.
    void loadLegacyCiphers() const;
};

// Owns a BIO and all that are chained behind it.
using UniqueBio = UniqueResource<BIO*, BIO_free_all>;
