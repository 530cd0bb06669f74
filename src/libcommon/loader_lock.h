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

// For gnu::init_priority. Ordinary globals go first, so their destructors can log; then the log; then
// libcrypto, which the log uses.
inline constexpr int kLogLifetime = 102;
inline constexpr int kCryptoLifetime = 101;
