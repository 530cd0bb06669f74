// A global's destructor in a DLL runs under the loader lock, in one of two situations.
//
// The host unloads the DLL and lives on: everything must be released, but no thread can start or
// end meanwhile, so waiting on a thread's handle never returns.
//
// The process exits: Windows has already ended every other thread, wherever it was and whatever it
// had locked. Nothing may be waited for, and nothing needs releasing.
#pragma once

// True in the second situation.
bool processIsExiting();
