#include "librkcrypto/rk_random.h"

#include <gmock/gmock.h>
#include <openssl/rand.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "libcommon/rk_status.h"
#include "support/crt_heap.h"
#include "support/log_capture.h"
#include "support/no_blocks.h"
#include "support/test_keys.h"

namespace {

using testing::ElementsAre;

// Callers of the function library compile against this number.
static_assert(RK_RANDOM_DEFAULT == 0);

TEST(Random, DrawsDiffer) {
    std::set<std::string> tails;
    std::set<uint32_t> numbers;
    for (uint32_t id = 0; id < 4; ++id) {
        std::string buffer(49, '-');
        uint32_t number = 0;
        ASSERT_EQ(rk_random_buffer_oneshot(id, asBuffer(buffer), 48), RK_OK);
        ASSERT_EQ(rk_random_int_oneshot(id, &number), RK_OK);
        EXPECT_EQ(buffer.back(), '-');
        tails.insert(buffer.substr(40));
        numbers.insert(number);
    }
    EXPECT_EQ(tails.size(), 4u);
    EXPECT_GE(numbers.size(), 3u);
}

// The host draws for as long as it runs: each draw gives back its handle.
TEST(Random, ADrawOfItsOwnKeepsNothing) {
    constexpr int kDraws = 200;
    const auto draw = [] {
        for (int i = 0; i < kDraws; ++i) {
            uint32_t number = 0;
            uint8_t buffer[4];
            EXPECT_EQ(rk_random_int_oneshot(0, &number), RK_OK);
            EXPECT_EQ(rk_random_buffer_oneshot(0, buffer, sizeof buffer), RK_OK);
        }
    };
    draw();  // What a first use keeps for good.
    const int64_t before = heapInUse();
    draw();
    EXPECT_LT(heapInUse() - before, kDraws);
}

TEST(Random, AHandleDrawsIntoWhatItIsGivenAndNeedsBoth) {
    rk_random_handle* const handle = rk_random_init(RK_RANDOM_DEFAULT);
    ASSERT_NE(handle, nullptr);
    uint32_t number = 0;
    {
        const LogCapture log;
        EXPECT_EQ(rk_random_int(handle, &number), RK_OK);
        EXPECT_THAT(log.records(),
                    ElementsAre(LogRecord{RK_TRACE, "rk_random", "rk_random_int", "getting random number"},
                                LogRecord{RK_TRACE, "rk_random", "rk_random_int", "done"}));
    }
    EXPECT_EQ(rk_random_int(handle, nullptr), RK_FAILED);
    EXPECT_EQ(rk_random_int(nullptr, &number), RK_FAILED);
    EXPECT_EQ(rk_random_free(handle), RK_OK);

    uint8_t byte = 7;
    EXPECT_EQ(rk_random_buffer_oneshot(RK_RANDOM_DEFAULT, &byte, 0), RK_OK) << "nothing asked is nothing drawn";
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(rk_random_buffer_oneshot(RK_RANDOM_DEFAULT, &byte, -1), RK_FAILED);
}

TEST(Random, WhatIsMissingIsSaidAndNothingIsDrawn) {
    rk_random_handle* const handle = rk_random_init(RK_RANDOM_DEFAULT);
    ASSERT_NE(handle, nullptr);
    uint32_t number = 7;
    uint8_t buffer[4] = {7, 7, 7, 7};
    const struct {
        std::function<int()> call;
        std::vector<std::string> logged;
    } cases[] = {
        {[&] { return rk_random_int_oneshot(0, nullptr); }, {"invalid input"}},
        {[&] { return rk_random_buffer_oneshot(0, nullptr, 4); }, {"Invalid input"}},
        {[&] { return handle->integer(nullptr, &number); }, {"Handle or function pointers corrupt"}},
        {[&] { return handle->integer(handle->context, nullptr); }, {"invalid input"}},
        {[&] { return handle->buffer(nullptr, buffer, 4); }, {"Invalid handle or function pointer"}},
        {[&] { return rk_random_free(nullptr); }, {"invalid handle"}},
        {[&] {
             const NoNextBlockOf noHandle{sizeof(rk_random_handle)};
             return rk_random_int_oneshot(0, &number);
         },
         {"memory allocation failure", "Unable to obtain handle"}},
        {[&] {
             const NoNextBlockOf noHandle{sizeof(rk_random_handle)};
             return rk_random_buffer_oneshot(0, buffer, 4);
         },
         {"memory allocation failure", "Failed to obtain handle"}},
        {[&] {
             // The back end's context holds the number of its method alone.
             const NoNextBlockOf noContext{sizeof(uint32_t)};
             return rk_random_int_oneshot(0, &number);
         },
         {"calloc failed", "initialization failed", "Unable to obtain handle"}},
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        const LogCapture log;
        EXPECT_EQ(cases[row].call(), RK_FAILED) << row;
        EXPECT_EQ(log.messages(RK_ERROR), cases[row].logged) << row;
    }
    EXPECT_EQ(number, 7u);
    EXPECT_THAT(buffer, testing::Each(7));
    EXPECT_EQ(rk_random_free(handle), RK_OK);
}

TEST(Random, ASourceThatFailsEitherWayIsAFailure) {
    const OpenSslUse openssl;
    RAND_METHOD source{};
    RAND_set_rand_method(&source);
    // Without a function of its own the source answers -1.
    for (const auto function : {decltype(source.bytes){}, +[](unsigned char*, int) { return 0; }}) {
        source.bytes = function;
        uint8_t buffer[8];
        uint32_t number = 0;
        EXPECT_EQ(rk_random_buffer_oneshot(0, buffer, sizeof buffer), RK_FAILED);
        EXPECT_EQ(rk_random_int_oneshot(0, &number), RK_FAILED);
    }
    RAND_set_rand_method(RAND_OpenSSL());
}

}  // namespace
