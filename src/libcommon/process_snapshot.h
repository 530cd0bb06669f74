// What the files behind rk_process.h share.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <cstdlib>
#include <vector>

#include "libcommon/rk_list.h"
#include "libcommon/rk_status.h"

// Every process of this moment, in Windows' order; empty on failure.
std::vector<PROCESSENTRY32W> snapshotProcesses();

// Appends a copy that free releases. False when there is no memory for it.
template <typename Element>
bool appendCopy(rk_list* list, const Element& element) {
    auto* const copy = static_cast<Element*>(malloc(sizeof element));
    if (copy == nullptr || rk_list_append(list, copy) != RK_OK) {
        free(copy);
        return false;
    }
    *copy = element;
    return true;
}
