#include <openssl/rand.h>

#include "librkcrypto/openssl_backends.h"
#include "librkcrypto/openssl_use.h"
#include "librkcrypto/operation.h"

RK_LOG_SOURCE("rk_random_openssl");

namespace {

struct rk_random_openssl_ctx {
    uint32_t id;
};

// RAND_bytes has two ways to say no: 0 and -1.
int fill(void* buffer, int length) {
    const OpenSslUse openssl;
    return rk_status(RAND_bytes(static_cast<uint8_t*>(buffer), length) > 0);
}

}  // namespace

void* rk_random_init_openssl(uint32_t id) {
    auto* const context = newContext<rk_random_openssl_ctx>(THIS_OPERATION, "using openssl library ");
    if (context != nullptr) {
        context->id = id;
    }
    return context;
}

int rk_random_int_openssl(void* context, uint32_t* value) {
    if (context == nullptr) {
        return THIS_OPERATION.fail("Handle or function pointers corrupt");
    }
    if (value == nullptr) {
        return THIS_OPERATION.fail("invalid input");
    }
    return THIS_OPERATION.check(fill(value, sizeof *value), "RAND_bytes failed");
}

int rk_random_buffer_openssl(void* context, uint8_t* buffer, int length) {
    if (context == nullptr) {
        return THIS_OPERATION.fail("Invalid handle or function pointer");
    }
    if (buffer == nullptr || length < 0) {
        return THIS_OPERATION.fail("Invalid Input");
    }
    return THIS_OPERATION.check(fill(buffer, length), "RAND_bytes failed.");
}

void rk_random_free_openssl(void* context) {
    delete static_cast<rk_random_openssl_ctx*>(context);
}
