// What the posture configuration decides: the log's set-up and the flags.
#include "libqelcommon/miscutils.h"

#include <atomic>

#include "build_settings.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "libqelcommon/configdata.h"

RK_LOG_SOURCE("miscutils");

namespace {

constexpr uint32_t kMegabyte = 1 << 20;

std::atomic<bool> g_redirecting{false};
std::atomic<bool> g_spareFlags[] = {false, false, false, false, true};

int32_t numberOf(config::ParamId id, const ConfigData& configuration = ConfigData{}) {
    int32_t number = 0;
    configuration.GetConfigData(id, &number);
    return number;
}

bool isOn(config::ParamId id) {
    return numberOf(id) == 1;
}

int levelsHiddenBy(int32_t logTrace) {
    switch (logTrace) {
    case 0:
        return RK_TRACE | RK_VERBOSE;
    case 1:
        return RK_VERBOSE;
    default:
        return RK_OFF;
    }
}

}  // namespace

int qel_log_init(int eventLevel, int fileLevel, const char* path, const char* tag) {
    const ConfigData configuration;
    const int hidden = levelsHiddenBy(numberOf(config::kLogTrace, configuration));
    const int result = rk_log_setup(eventLevel & ~hidden, fileLevel & ~hidden, RK_OFF, path, nullptr, tag);
    if (result < RK_OK) {
        return result;
    }
    // A size that the log cannot hold leaves its limit as it is, like a size of 0.
    const uint32_t megabytes = numberOf(config::kLogFileSize, configuration);
    if (megabytes <= UINT32_MAX / kMegabyte) {
        rk_log_set_max_size(megabytes * kMegabyte);
    }
    RK_LOG(RK_INFO, "hello");
    RK_LOG(RK_INFO, "version %s", build_settings::kProductVersion);
    return RK_OK;
}

int qel_log_init_callback(int callbackLevel, rk_log_callback callback) {
    if (rk_log_init() < RK_OK) {
        return RK_E_GENERAL;
    }
    if (rk_log_set_callback_level(callbackLevel) < RK_OK || rk_log_set_callback(callback) < RK_OK) {
        rk_log_free();
        return RK_E_GENERAL;
    }
    return RK_OK;
}

void qel_log_redirect(int level, const char* text) {
    if (g_redirecting.exchange(true)) {
        return;
    }
    const ScopeExit done{[] { g_redirecting = false; }};
    rk_log(level, RK_ENCRYPTED_RECORD, kLogSource, __func__, __LINE__, "%s", text);
}

bool IsStealthMode() {
    const bool on = isOn(config::kStealthMode);
    if (on) {
        RK_LOG(RK_TRACE, "Stealth mode is on");
    }
    return on;
}

bool IsStealthWithNotification() {
    int32_t value = 0;
    if (ConfigData{}.GetConfigData(config::kStealthWithNotification, &value) == ConfigData::kNotFound) {
        RK_LOG(RK_ERROR, "Error reading the tag stealth with notification from the profile");
        return false;
    }
    const bool on = value == 1 && IsStealthMode();
    if (on) {
        RK_LOG(RK_TRACE, "Stealth with notification  is enabled");
    }
    return on;
}

bool IsRescanButtonEnabled() {
    return isOn(config::kEnableRescanButton);
}

bool IsUACDisabled() {
    const bool disabled = isOn(config::kDisableUAC);
    if (disabled) {
        RK_LOG(RK_INFO, "Disable the use of UAC incase of admin users.");
    }
    return disabled;
}

int32_t GetVlanDetectInterval() {
    return numberOf(config::kVlanDetectInterval);
}

std::string GetPublicKey() {
    std::string key;
    ConfigData{}.GetConfigData(config::kPublicKey, &key);
    return key.empty() ? key : "-----BEGIN PUBLIC KEY-----\n" + key + "\n-----END PUBLIC KEY-----\n";
}

bool GetSpareFlag(SpareFlag flag) {
    return g_spareFlags[static_cast<size_t>(flag)];
}

void SetSpareFlag(SpareFlag flag, bool value) {
    g_spareFlags[static_cast<size_t>(flag)] = value;
}

bool IsSpareFeatureEnabled() {
    return false;
}
