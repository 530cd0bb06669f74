// The log's set-up, and the questions that the other layers ask about the installation. Any thread may
// ask. An answer that comes from a file is read from it anew at every call.
#pragma once

#include <cstdint>
#include <string>

#include "libcommon/rk_log.h"

// Starts the log, or sets it up again, without a callback. The configuration's LogTrace decides whether
// the masks keep RK_TRACE (1 or more) and RK_VERBOSE (2 or more); its LogFileSize limits the file.
// A null path or tag keeps the old one. A failure frees the log.
int qel_log_init(int eventLevel, int fileLevel, const char* path, const char* tag);

// Adds a callback to the log, which it starts if need be. A failure is RK_E_GENERAL.
int qel_log_init_callback(int callbackLevel, rk_log_callback callback);

// A callback that logs each record again for the encrypted sinks.
void qel_log_redirect(int level, const char* text);

// Each is on when its parameter is exactly 1.
bool IsStealthMode();
bool IsStealthWithNotification();  // Only in stealth mode.
bool IsRescanButtonEnabled();
bool IsUACDisabled();

int32_t GetVlanDetectInterval();

// The server's key as a PEM block; empty when none is configured.
std::string GetPublicKey();

// On, unless the AS-mode file says otherwise.
bool IsVTASModeEnabled();
void DisableVTASMode();

// Each of the two places where the manifest can be is looked up once.
std::string GetComplianceManifestPath();
// Empty when the manifest does not tell.
std::string GetInstalledComplianceModuleVersion();
bool IsComplianceModuleVersion3();

// Starts a program that carries signer's signature in the logged-on user's session, with that user's
// token and environment and a hidden window, and does not wait for it. This process needs the rights of
// LocalSystem; the three privileges that it enables stay enabled. args is one argument as it stands
// with argsAsOne; otherwise its words, joined by single blanks and without the quotes that grouped them.
// RK_OK with the process id stored; RK_E_CERTIFICATE for a refused signature; RK_FAILED for anything
// else, also for a command line that cannot be run whole: too long, or a program name with a quote.
int32_t LaunchProcessAsUser(const char* exe, const char* args, const char* signer, uint32_t* pid, bool argsAsOne);

// What GetUSBStatus tells of a volume.
inline constexpr int32_t kVolumeOnUsb = 0;
inline constexpr int32_t kVolumeBlocked = 1;  // It can be opened neither for reading nor for writing.
inline constexpr int32_t kVolumeOther = 2;    // Or unknown.

// drive names a volume as the device namespace knows it, such as "C:".
int32_t GetUSBStatus(const std::string& drive);

// Packs the agent's log folder into an archive on the user's desktop, or in the root of the profile.
// zipPath receives the archive's path, in UTF-8.
bool ZipAgentLogs(std::string* zipPath, bool toProfileRoot);

// Process-wide flags that are stored for the caller; nothing here reads them. Only the last starts true.
enum class SpareFlag { First, Second, Third, Fourth, Fifth };
bool GetSpareFlag(SpareFlag flag);
void SetSpareFlag(SpareFlag flag, bool value);
// Never, in this product.
bool IsSpareFeatureEnabled();
