#pragma once

// Set once the plug-in has been stopped, unregistered and disposed of while the process exits.
inline constexpr wchar_t kStoppedLateEvent[] = L"careless_host stopped late";
