#include "librkcrypto/rk_random.h"

#include "libcommon/scoped.h"
#include "librkcrypto/openssl_backends.h"
#include "librkcrypto/operation.h"

RK_LOG_SOURCE("rk_random");

namespace {

constexpr rk_random_handle kOpenSslSlots{nullptr, rk_random_int_openssl, rk_random_buffer_openssl,
                                         rk_random_free_openssl};

using UniqueRandom = UniqueResource<rk_random_handle*, rk_random_free>;

}  // namespace

rk_random_handle* rk_random_init(uint32_t id) {
    return newHandle(THIS_OPERATION, kOpenSslSlots, rk_random_init_openssl, id);
}

int rk_random_free(rk_random_handle* handle) {
    RK_LOG(RK_TRACE, "de-initialization");
    return deleteHandle(THIS_OPERATION, handle);
}

int rk_random_int(rk_random_handle* handle, uint32_t* value) {
    RK_LOG(RK_TRACE, "getting random number");
    if (handle == nullptr || value == nullptr) {
        return THIS_OPERATION.fail("invalid input");
    }
    const int status = handle->integer(handle->context, value);
    if (status == RK_OK) {
        RK_LOG(RK_TRACE, "done");
    }
    return THIS_OPERATION.check(status, "failed");
}

int rk_random_int_oneshot(uint32_t id, uint32_t* value) {
    if (value == nullptr) {
        return THIS_OPERATION.fail("invalid input");
    }
    const UniqueRandom handle{rk_random_init(id)};
    if (!handle) {
        return THIS_OPERATION.fail("Unable to obtain handle");
    }
    return THIS_OPERATION.check(rk_random_int(handle.get(), value), "rk_random_int failed");
}

int rk_random_buffer_oneshot(uint32_t id, uint8_t* buffer, int length) {
    if (buffer == nullptr) {
        return THIS_OPERATION.fail("Invalid input");
    }
    const UniqueRandom handle{rk_random_init(id)};
    if (!handle) {
        return THIS_OPERATION.fail("Failed to obtain handle");
    }
    return THIS_OPERATION.check(handle->buffer(handle->context, buffer, length), " rk_random_buffer failed");
}
