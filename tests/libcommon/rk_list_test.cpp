#include "libcommon/rk_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "libcommon/rk_alloc.h"
#include "libcommon/rk_status.h"

namespace {

char g_letters[] = "abcdef";
int g_liveBlocks = 0;
bool g_outOfMemory = false;
std::string g_released;

void* letter(char c) {
    return &g_letters[c - 'a'];
}

void release(void* data) {
    g_released += *static_cast<char*>(data);
}

rk_list* listOf(std::string_view letters) {
    rk_list* list = rk_list_new();
    for (const char c : letters) {
        rk_list_append(list, c == '-' ? nullptr : letter(c));
    }
    return list;
}

std::string text(const rk_list* list) {
    std::string letters;
    for (const rk_list_node* node = rk_list_first(list); node != nullptr; node = node->next) {
        letters += node->data != nullptr ? *static_cast<char*>(node->data) : '-';
    }
    return letters;
}

// Every test also shows that no node is leaked or freed twice.
class List : public testing::Test {
protected:
    List() {
        g_released.clear();
        rk_set_alloc_hooks([](size_t size) { return g_outOfMemory ? nullptr : (++g_liveBlocks, malloc(size)); },
                           [](void* block) { --g_liveBlocks, free(block); }, nullptr);
    }
    ~List() override {
        EXPECT_EQ(g_liveBlocks, 0);
        g_outOfMemory = false;
        rk_set_alloc_hooks(malloc, free, nullptr);
    }
};

TEST_F(List, KeepsOrderAndAnswersByPosition) {
    const UniqueList list{listOf("b-c")};
    EXPECT_EQ(rk_list_prepend(list.get(), letter('a')), RK_OK);

    EXPECT_EQ(text(list.get()), "ab-c");
    EXPECT_EQ(rk_list_count(list.get()), 4);
    EXPECT_EQ(rk_list_nth(list.get(), 0), letter('a'));
    EXPECT_EQ(rk_list_nth(list.get(), 3), letter('c'));
    EXPECT_EQ(rk_list_nth(list.get(), 4), nullptr);
    EXPECT_EQ(rk_list_nth(list.get(), -1), nullptr);
    EXPECT_EQ(rk_list_count_if(list.get(), [](void*) { return 2u; }), 6u);
    EXPECT_EQ(rk_list_count_if(list.get(), nullptr), 0u);

    EXPECT_EQ(rk_list_head_next(list.get()), rk_list_first(list.get()));
    EXPECT_EQ(rk_list_head_next(list.get())->data, letter('a'));

    EXPECT_EQ(rk_list_is_empty(list.get()), RK_NO);
    EXPECT_EQ(rk_list_is_empty(nullptr), RK_NO);
    rk_list_clear_with(list.get(), release);
    EXPECT_EQ(rk_list_is_empty(list.get()), RK_YES);
    EXPECT_EQ(g_released, "abc");

    const UniqueList kept{listOf("de")};
    rk_list_clear(kept.get());
    EXPECT_EQ(rk_list_is_empty(kept.get()), RK_YES);
    EXPECT_EQ(g_released, "abc");
}

TEST_F(List, RemovesOneElementAndReleasesOnlyItsData) {
    const UniqueList list{listOf("abacd")};
    EXPECT_EQ(rk_list_remove(list.get(), letter('a')), RK_OK);
    EXPECT_EQ(text(list.get()), "bacd");
    EXPECT_EQ(rk_list_remove(list.get(), letter('f')), RK_FAILED);
    EXPECT_EQ(rk_list_remove_with(list.get(), nullptr, release), RK_FAILED);
    EXPECT_EQ(rk_list_remove_with(list.get(), letter('c'), release), RK_OK);

    rk_list_node* const first = rk_list_first(list.get());
    EXPECT_EQ(rk_list_remove_node_with(list.get(), first, nullptr), RK_FAILED);
    EXPECT_EQ(rk_list_remove_node(nullptr, first), RK_FAILED);
    EXPECT_EQ(rk_list_remove_node_with(list.get(), first, release), RK_OK);
    EXPECT_EQ(first->data, letter('a'));
    EXPECT_EQ(rk_list_remove_node(list.get(), first->next), RK_OK);
    rk_list_node stranger{letter('e'), nullptr};
    EXPECT_EQ(rk_list_remove_node_with(list.get(), &stranger, release), RK_FAILED);
    const UniqueList withEmpty{listOf("a-")};
    EXPECT_EQ(rk_list_remove_node(withEmpty.get(), rk_list_first(withEmpty.get())->next), RK_FAILED);
    EXPECT_EQ(text(withEmpty.get()), "a-");

    rk_list_append(list.get(), rk_malloc(1));
    EXPECT_EQ(rk_list_remove_at(list.get(), 2), RK_FAILED);
    EXPECT_EQ(rk_list_remove_at(list.get(), 1), RK_OK);

    EXPECT_EQ(text(list.get()), "a");
    EXPECT_EQ(g_released, "cb");
}

TEST_F(List, JoiningMovesTheElements) {
    const UniqueList a{listOf("ab")};
    rk_list* const joined = rk_list_concat(a.get(), nullptr);
    EXPECT_EQ(text(a.get()), "");
    EXPECT_EQ(rk_list_concat(nullptr, nullptr), nullptr);

    rk_list* const all = rk_list_concat_free(joined, listOf("cd"));
    EXPECT_EQ(text(all), "abcd");
    // A list joined to itself is freed once.
    rk_list* const twice = listOf("e");
    rk_list* const once = rk_list_concat_free(twice, twice);
    EXPECT_EQ(text(once), "e");
    rk_list_free(once);

    const UniqueList more{listOf("ef")};
    EXPECT_EQ(rk_list_append_list(all, more.get()), RK_OK);
    EXPECT_EQ(text(all), "abcdef");
    EXPECT_EQ(rk_list_is_empty(more.get()), RK_YES);
    EXPECT_EQ(rk_list_append_list(all, nullptr), RK_OK);
    EXPECT_EQ(rk_list_append_list(nullptr, all), RK_FAILED);
    EXPECT_EQ(text(all), "abcdef");

    rk_list_free_with(all, nullptr);
    EXPECT_EQ(text(all), "abcdef");
    rk_list_free_with(all, release);
    EXPECT_EQ(g_released, "abcdef");
    rk_list_free(nullptr);
}

TEST_F(List, RunningOutOfMemoryLosesNothing) {
    const UniqueList a{listOf("a")};
    const UniqueList b{listOf("b")};
    g_outOfMemory = true;
    EXPECT_EQ(rk_list_append(a.get(), letter('c')), RK_FAILED);
    EXPECT_EQ(rk_list_concat_free(a.get(), b.get()), nullptr);
    EXPECT_EQ(text(a.get()) + text(b.get()), "ab");

    // The hook that was not replaced still works.
    char* const copy = rk_strdup("kept");
    EXPECT_STREQ(copy, "kept");
    free(copy);
}

TEST_F(List, DumpsToStandardError) {
    const UniqueList list{listOf("a-")};
    const auto print = [](void* data) { fputc(*static_cast<char*>(data), stderr); };
    testing::internal::CaptureStderr();
    rk_list_dump_with(list.get(), print);
    rk_list_print(list.get(), print, "title");
    rk_list_dump_with(list.get(), nullptr);
    rk_list_print(list.get(), nullptr, "no printer");
    rk_list_print(list.get(), print, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " ----[ list dump ]----\n\n (head) -> <node - data:a->data -> <node - data:null> -> NULL\n\n"
              "title\na\n\n"
              "a\n\n");

    // Without a printer each element is shown by its pointer.
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", letter('a'));
    testing::internal::CaptureStderr();
    rk_list_dump(list.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string{" ----[ list dump ]----\n\n (head) -> <node - data:"} + pointer +
                  "> ->data -> <node - data:null> -> NULL\n\n");
}

}  // namespace
