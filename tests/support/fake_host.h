// The host's side of the plug-in contract. Any thread may use it.
//
// Notices are kept in a short form that tests can spell out: on one line, with single quotes, and with M and
// T for the module id and a timestamp. Host text 403 reads "[403]".
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "veltrapass/plugin.h"

class FakeHost final : public PresentationHost, public HostStringTable {
public:
    static constexpr uint32_t kCookie = 77;
    // Stands among the notices for a call of PluginDetached.
    static constexpr char kDetached[] = "detached";

    int32_t DeliverNotice(uint32_t cookie, const char* noticeXml) override;
    void PluginDetached(uint32_t cookie) override;
    int32_t GetString(uint32_t id, char* buffer, uint32_t* size) override;

    int32_t registerWith(IPresentationPlugin& plugin) { return plugin.Register("test", kCookie, this, this); }

    // The notices since the last call, with and without the mirrors.
    std::vector<std::string> take();
    std::vector<std::string> takeScreens();

    // Whether a notice that has not been taken holds the text, now or within kPatience.
    bool has(std::string_view text) const;
    [[nodiscard]] bool waitFor(std::string_view text) const;

    // Both must be set while the plug-in is quiet.
    std::function<void(const std::string& notice)> onNotice;
    std::map<uint32_t, const char*> texts;  // Null: the host has no such string.

private:
    void record(const std::string& notice);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_notices;
};

// The event document for a press on a control.
std::string pressOn(const std::string& controlId, const std::string& content = "");
