// A new RSA key pair, made and used with libcrypto directly and not through the product's wrappers.
#pragma once

#include <openssl/rsa.h>

#include <string>
#include <string_view>

#include "librkcrypto/openssl_use.h"

class TestKeys {
public:
    // Small, because the 32-bit tests may run emulated.
    static constexpr int kSize = 128;

    TestKeys();

    const char* publicPem() const { return m_publicPem.c_str(); }
    const char* privatePem() const { return m_privatePem.c_str(); }
    RSA* rsa() const { return m_rsa.get(); }

    // Empty on failure.
    std::string decrypt(std::string_view sealed, int padding) const;

private:
    OpenSslUse m_openssl;
    UniqueResource<RSA*, RSA_free> m_rsa;
    std::string m_publicPem;
    std::string m_privatePem;
};

// Byte strings, as libcrypto and the wrappers take them.
inline const uint8_t* asBytes(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

inline uint8_t* asBuffer(std::string& text) {
    return reinterpret_cast<uint8_t*>(text.data());
}
