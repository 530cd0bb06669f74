#include "librkcrypto/rk_random.h"

#include "librkcrypto/openssl_backends.h"
#include "librkcrypto/operation.h"

RK_LOG_SOURCE("rk_random");

namespace {

constexpr rk_random_handle kOpenSslSlots{nullptr, rk_random_int_openssl, rk_random_buffer_openssl,
                                         rk_random_free_openssl};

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

namespace {

// Draws with a handle of its own, which it frees again; a failed free is logged, and the draw stands.
template <typename Draw>
int drawOnce(const Operation& operation, uint32_t id, const char* noHandle, Draw draw) {
    rk_random_handle* const handle = rk_random_init(id);
    if (handle == nullptr) {
        return operation.fail(noHandle);
    }
    const int status = draw(*handle);
    operation.check(rk_random_free(handle), "rk_random_free failed");
    return status;
}

}  // namespace

int rk_random_int_oneshot(uint32_t id, uint32_t* value) {
    const Operation operation = THIS_OPERATION;
    if (value == nullptr) {
        return operation.fail("invalid input");
    }
    return drawOnce(operation, id, "Unable to obtain handle", [&](rk_random_handle& handle) {
        return operation.check(rk_random_int(&handle, value), "rk_random_int failed");
    });
}

int rk_random_buffer_oneshot(uint32_t id, uint8_t* buffer, int length) {
    const Operation operation = THIS_OPERATION;
    if (buffer == nullptr) {
        return operation.fail("Invalid input");
    }
    return drawOnce(operation, id, "Failed to obtain handle", [&](rk_random_handle& handle) {
        return operation.check(handle.buffer(handle.context, buffer, length), " rk_random_buffer failed");
    });
}
