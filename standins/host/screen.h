#pragma once

#include <map>
#include <optional>
#include <string>

#include "qelshim/xmlui/xml_doc.h"

// What a user would see: it follows the notices and prints a line for each thing that changes.
// One thread at a time.
class Screen {
public:
    // With printRaw it prints the notices themselves instead.
    explicit Screen(bool printRaw) : m_printRaw(printRaw) {}

    void apply(const char* noticeXml);

    // The event document for a press on the control, when the user could press it now.
    std::optional<std::string> press(const std::string& id);

    // The tile's "state" attribute.
    const std::string& state() const { return m_state; }

private:
    struct Control {
        std::string popup;  // The id of the popup that it lies in, if any.
        std::map<std::string, std::string> attributes;
    };

    void applyPopup(const XmlNode& popup);
    void applyControls(const XmlNode& parent, const std::string& popup);
    void showList(const XmlNode& list);
    void showTile();
    void showWindow();
    void showButtons();

    bool isOffered(const std::string& id);
    std::string attribute(const std::string& id, const char* name) { return m_controls[id].attributes[name]; }

    // Prints the text unless it is what was last printed under that key.
    void show(const char* topic, const std::string& text, const std::string& key = "");

    const bool m_printRaw;
    std::string m_state;
    bool m_windowShown = false;
    std::map<std::string, Control> m_controls;
    std::map<std::string, std::string> m_lastShown;
};
