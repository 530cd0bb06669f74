#include "support/default_browser.h"

#include <stdexcept>

namespace {

UniqueRegKey createKey(HKEY parent, const std::string& path) {
    UniqueRegKey key;
    if (RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("cannot create the registry key " + path);
    }
    return key;
}

void setText(const UniqueRegKey& key, const char* name, const std::string& text) {
    RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), text.size() + 1);
}

}  // namespace

DefaultBrowser::DefaultBrowser(HMODULE module)
    : m_root(createKey(HKEY_CURRENT_USER, "Software\\vtz-test-browser-" + std::to_string(GetCurrentProcessId()))),
      m_user(createKey(m_root.get(), "user")),
      m_classes(createKey(m_root.get(), "classes")),
      m_openKey{[this](HKEY key, auto... rest) { return decltype(m_openKey)::real(redirect(key), rest...); }, module} {}

DefaultBrowser::~DefaultBrowser() {
    RegDeleteTreeA(m_root.get(), nullptr);
    RegDeleteKeyA(m_root.get(), "");
}

void DefaultBrowser::choose(const std::string& program) const {
    registerHandler("TestBrowserURL", program);
    setText(createKey(m_user.get(), R"(Software\Microsoft\Windows\Shell\Associations\UrlAssociations\http\UserChoice)"),
            "ProgId", "TestBrowserURL");
}

void DefaultBrowser::registerHandler(const std::string& className, const std::string& program) const {
    setText(createKey(m_classes.get(), className + R"(\shell\open\command)"), nullptr,
            '"' + program + R"(" --registered-switch "%1")");
}

HKEY DefaultBrowser::redirect(HKEY key) const {
    if (key == HKEY_CURRENT_USER) {
        return m_user.get();
    }
    return key == HKEY_CLASSES_ROOT ? m_classes.get() : key;
}
