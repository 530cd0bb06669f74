// A singly linked list of pointers. The list owns its nodes, which come from rk_malloc; the data
// belongs to the caller unless an operation is given a release function. A list belongs to one thread
// at a time. Every operation accepts a null list.
#pragma once

#include <cstdint>
#include <memory>

struct rk_list_node {
    void* data;
    rk_list_node* next;
};

// A list is its head node, which holds no data.
using rk_list = rk_list_node;

using rk_list_free_fn = void (*)(void* data);
using rk_list_print_fn = void (*)(void* data);

rk_list* rk_list_new();
int rk_list_append(rk_list* list, void* data);
int rk_list_prepend(rk_list* list, void* data);

int rk_list_count(const rk_list* list);
// RK_YES only for a list that exists.
int rk_list_is_empty(const rk_list* list);
rk_list_node* rk_list_first(const rk_list* list);
rk_list_node* rk_list_head_next(const rk_list* list);
void* rk_list_nth(const rk_list* list, int index);
// The sum of fn over the data that is not null.
uint32_t rk_list_count_if(const rk_list* list, uint32_t (*fn)(void*));

// These two remove the first element that holds this pointer.
int rk_list_remove(rk_list* list, void* data);
int rk_list_remove_with(rk_list* list, void* data, rk_list_free_fn release);
// Frees the element's data with rk_free.
int rk_list_remove_at(rk_list* list, int index);
// The successor moves into node, so a pointer to the successor's node becomes invalid.
int rk_list_remove_node(rk_list* list, rk_list_node* node);
int rk_list_remove_node_with(rk_list* list, rk_list_node* node, rk_list_free_fn release);

void rk_list_clear(rk_list* list);
void rk_list_clear_with(rk_list* list, rk_list_free_fn release);
void rk_list_free(rk_list* list);
// Does nothing without a release function.
void rk_list_free_with(rk_list* list, rk_list_free_fn release);

// These move the elements; the lists they came from are left empty, or freed by the last one.
int rk_list_append_list(rk_list* dst, rk_list* src);
rk_list* rk_list_concat(rk_list* a, rk_list* b);
rk_list* rk_list_concat_free(rk_list* a, rk_list* b);

// For debugging: these write to the standard error stream.
void rk_list_dump(const rk_list* list);
void rk_list_dump_with(const rk_list* list, rk_list_print_fn print);
void rk_list_print(const rk_list* list, rk_list_print_fn print, const char* title);

struct ListDeleter {
    void operator()(rk_list* list) const { rk_list_free(list); }
};

// Owns the nodes of a list, not its data.
using UniqueList = std::unique_ptr<rk_list, ListDeleter>;
