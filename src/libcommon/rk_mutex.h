// Windows mutexes, which their owner may take again. Every wait is without a time limit.
#pragma once

#include <windows.h>

// On a cell: a variable that holds the mutex, or null while there is none.
// An abandoned mutex counts as taken.
int rk_mutex_create(HANDLE* cell);
int rk_mutex_lock(HANDLE* cell);
int rk_mutex_unlock(HANDLE* cell);
int rk_mutex_destroy(HANDLE* cell);

// On a bare handle. An abandoned mutex is a failure, although the caller then owns it.
HANDLE rk_mutex_new();
int rk_mutex_wait(HANDLE mutex);
int rk_mutex_release(HANDLE mutex);
int rk_close_handle(HANDLE handle);
