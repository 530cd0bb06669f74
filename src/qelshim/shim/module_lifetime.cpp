// The DLL stays loaded from its first load until the process ends, whatever the host frees.
//
// The C++ runtime that is linked into it keeps state that it never gives back: the exception runtime's
// emergency buffer, and the POSIX threads library's records of the threads that were inside the DLL,
// its thread-local slot and the semaphores of its locks. Each unload would leave that behind, and each
// load would make it anew: a host that reloads the plug-in would lose handles, slots and heap every
// time, and run out of thread-local slots in the end. Kept loaded, the DLL costs its image once, and a
// host's later LoadLibrary finds it as it was.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The loader lock, which this thread holds here, is the one that this call takes. Should it fail,
        // the DLL works all the same, and only an unload costs what is said above.
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<const wchar_t*>(module), &pinned);
    }
    return TRUE;
}
