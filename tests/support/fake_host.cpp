#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/wait.h"

namespace {

void replaceFirst(std::string& text, std::string_view start, size_t further, std::string_view replacement) {
    if (const size_t at = text.find(start); at != std::string::npos) {
        text.replace(at, start.size() + further, replacement);
    }
}

std::string shortForm(std::string_view xml) {
    std::string text;
    for (size_t i = 0; i < xml.size(); ++i) {
        const bool endsLine = xml[i] == '\n' && i > 0 && xml[i - 1] == '>';
        if (!endsLine && xml[i] != '\t') {
            text += xml[i] == '"' ? '\'' : xml[i];
        }
    }
    replaceFirst(text, "module='com.tarvo.veltrapass.presentation.qel'", 0, "M");
    replaceFirst(text, "timestamp='", std::strlen("12/18/26 21:30:55'"), "T");
    return text;
}

}  // namespace

int32_t FakeHost::DeliverNotice(uint32_t cookie, const char* noticeXml) {
    EXPECT_EQ(cookie, kCookie);
    record(shortForm(noticeXml));
    return kResultOk;
}

void FakeHost::PluginDetached(uint32_t cookie) {
    EXPECT_EQ(cookie, kCookie);
    record(kDetached);
}

int32_t FakeHost::GetString(uint32_t id, char* buffer, uint32_t* size) {
    const auto chosen = texts.find(id);
    if (chosen != texts.end() && chosen->second == nullptr) {
        return kResultFailed;
    }
    const std::string text = chosen != texts.end() ? chosen->second : "[" + std::to_string(id) + "]";
    if (buffer == nullptr || *size <= text.size()) {
        *size = static_cast<uint32_t>(text.size() + 1);
        return kBufferTooSmall;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return kResultOk;
}

std::vector<std::string> FakeHost::take() {
    const std::lock_guard lock{m_mutex};
    return std::exchange(m_notices, {});
}

std::vector<std::string> FakeHost::takeScreens() {
    std::vector<std::string> notices = take();
    std::erase_if(notices,
                  [](const std::string& notice) { return notice.starts_with("<vtguiNotice M type='apilog'"); });
    return notices;
}

bool FakeHost::has(std::string_view text) const {
    const std::lock_guard lock{m_mutex};
    return std::any_of(m_notices.rbegin(), m_notices.rend(),
                       [text](const std::string& notice) { return notice.find(text) != std::string::npos; });
}

bool FakeHost::waitFor(std::string_view text) const {
    return waitUntil([&] { return has(text); });
}

void FakeHost::record(const std::string& notice) {
    {
        const std::lock_guard lock{m_mutex};
        m_notices.push_back(notice);
    }
    if (onNotice) {
        onNotice(notice);
    }
}

std::string pressOn(const std::string& controlId, const std::string& content) {
    return "<vtguiEvent id='" + controlId + "_OnPress'>" + content + "</vtguiEvent>";
}
