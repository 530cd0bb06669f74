// The mode for users of a screen reader: results are announced in popups, and the focus is handed back to
// the host's window.
#include <windows.h>

#include <tlhelp32.h>

#include "libcommon/rk_log.h"
#include "libcommon/scoped.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Tarvo\\Tarvo Veltrapass Quennic\\";

// The value of the popup's only button, which is never answered.
constexpr int32_t kNoButtonValue = -1;

std::optional<DWORD> readNumber(HKEY key, const wchar_t* name) {
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    return status == ERROR_SUCCESS && type == REG_DWORD ? std::optional{value} : std::nullopt;
}

// Empty for anything but a text that fits and was stored with its terminator.
std::wstring readText(HKEY key, const wchar_t* name) {
    DWORD type = REG_NONE;
    wchar_t value[MAX_PATH];
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size % sizeof(wchar_t) != 0) {
        return L"";
    }
    const size_t stored = size / sizeof(wchar_t);
    return rk_wcsnlen(value, stored) < stored ? value : L"";
}

}  // namespace

bool CQelApiShim::detectAccessibilityMode() {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        return false;
    }
    if (const std::optional<DWORD> chosen = readNumber(key.get(), L"Accessibility")) {
        return *chosen != 0;
    }
    const std::wstring screenReader = readText(key.get(), L"AccessibilityProcess");
    return !screenReader.empty() && IsProcessRunning(screenReader);
}

bool CQelApiShim::IsProcessRunning(const std::wstring& exeName) {
    const UniqueHandle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    if (!snapshot) {
        RK_LOG_OSERROR(RK_ERROR, "CreateToolhelp32Snapshot");
        return false;
    }
    PROCESSENTRY32W process{};
    process.dwSize = sizeof process;
    if (!Process32FirstW(snapshot.get(), &process)) {
        RK_LOG_OSERROR(RK_ERROR, "Process32First");
        return false;
    }
    while (exeName != process.szExeFile) {
        if (!Process32NextW(snapshot.get(), &process)) {
            return false;
        }
    }
    return true;
}

void CQelApiShim::setAccessibilityMode(bool on) {
    m_bAccessibility = on;
    RK_LOG(RK_INFO, "Accessiblity mode is %s", on ? "enabled" : "disabled");
}

void CQelApiShim::showApplicationWindow() {
    if (m_bAccessibility) {
        XmlUINotice notice = newNotice(UiNoticeType::Update);
        notice.AddNode(names::kApplication).SetAttribute(names::kShow, names::kTrue);
        sendXmlNotice(notice);
    }
}

void CQelApiShim::showAccessibleResultPopup(const std::string& first, const std::string& second, StepStatus status,
                                            Compliance compliant) {
    const bool isResult =
        status == StepStatus::Done && (compliant == Compliance::Compliant || compliant == Compliance::NotCompliant);
    const auto mentions = [&](HostText word) { return first.find(text(word)) != std::string::npos; };
    if (!m_bAccessibility || !isResult || !(mentions(HostText::Compliant) || mentions(HostText::NotCompliant))) {
        return;
    }
    const std::string body = text(HostText::ModuleName) + ": " + first + second;
    apilogPopupNotification(PopupStyle::Information, kNoStep, 1, body, {{kNoButtonValue, text(HostText::Ok)}});

    XmlUINotice notice = newNotice(UiNoticeType::Popup);
    setMessagePopup(notice, PopupStyle::Information, text(HostText::ProductTitle), body);
    notice.Root().SetAttribute(names::kType, names::kInfo);
    sendXmlNotice(notice);
}
