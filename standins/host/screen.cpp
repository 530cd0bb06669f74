/*
 * Turns the plug-in's XML notices into console lines, and button ids back into XML events. apply
 * merges each notice into m_controls, a record of the last known attributes by control id, and the
 * show methods then print from that record. press reads the same record to decide whether a button
 * can be used and what event it sends. Since a notice may carry only some attributes, the controls
 * have to be merged before anything is shown.
 */
#include "screen.h"

#include <algorithm>
#include <cstdio>

#include "qelshim/xmlui/control_ids.h"
#include "qelshim/xmlui/names.h"

using namespace names;

namespace {

// Skips parts that are empty or only spaces, together with their separator. Appending "a", " " and
// "b" with ": " gives "a: b".
void append(std::string& line, const char* separator, const std::string& part) {
    if (part.find_first_not_of(' ') != std::string::npos) {
        line += (line.empty() ? "" : separator) + part;
    }
}

}  // namespace

void Screen::apply(const char* noticeXml) {
    if (m_printRaw) {
        std::fputs(noticeXml, stdout);
    }
    XmlDoc notice;
    notice.Parse(noticeXml);
    const XmlNode root = notice.FirstNode(kVtguiNotice);
    const std::string type = root.GetAttribute(kType);
    if (type == "popup") {
        applyPopup(root.FirstChild(kPopup));
    } else if (type == "setup" || type == "update") {
        // A notice without a state leaves the previous one in force.
        if (const std::string state = root.GetAttribute(kState); !state.empty()) {
            m_state = state;
        }
        applyControls(root, "");
        showTile();
    }
    if (type == "update") {
        showWindow();
        showList(root.FirstChild("outlinelistbox"));
        showList(root.FirstChild("listbox"));
    }
    // Runs for every notice, since popups too can add or remove buttons.
    showButtons();
}

void Screen::applyPopup(const XmlNode& popup) {
    const std::string id = popup.GetAttribute(kId);
    if (id == ids::kQelRemediationPopup) {
        // An absent attribute leaves the window as it was; only a value present in the notice
        // opens or closes it.
        if (const std::string shown = popup.GetAttribute(kShow); !shown.empty()) {
            m_windowShown = shown == kTrue;
        }
        showWindow();
    } else if (popup.GetAttribute(kDispose) == kTrue) {
        // Removes the controls that arrived with this popup, so their buttons can no longer be
        // pressed. Controls that came from elsewhere have another popup value and stay.
        std::erase_if(m_controls, [&](const auto& control) { return control.second.popup == id; });
    } else {
        std::string line;
        append(line, ": ", popup.FirstChild(kTitle).GetAttribute(kValue));
        append(line, ": ", popup.FirstChild(kText).GetAttribute(kValue));
        append(line, ": ", popup.GetAttribute(kServer));
        append(line, ": ", popup.GetAttribute(kCertErrors));
        std::replace(line.begin(), line.end(), '\n', ' ');
        // Must come before the next line, which reads the confirmation label from the controls
        // stored here.
        applyControls(popup, id);
        append(line, ": ", id == ids::kCancelConfirmationPopup ? attribute(ids::kCancelConfirmationLabel, kValue) : "");
        show("popup", line);
    }
}

void Screen::applyControls(const XmlNode& parent, const std::string& popup) {
    parent.VisitAll([&](const XmlNode& node) {
        const std::string id = node.GetAttribute(kId);
        for (const char* name : {kValue, kLabel, kHidden, kDisabled, kChecked, kProgressvalue, kOnPress, kOnPressID}) {
            bool found = false;
            // found tells an empty attribute from an absent one: an empty value overwrites the
            // stored one, while an absent one leaves it alone.
            if (const std::string value = node.GetAttribute(name, &found); found && !id.empty()) {
                m_controls[id].popup = popup;
                m_controls[id].attributes[name] = value;
            }
        }
    });
}

void Screen::showList(const XmlNode& list) {
    const std::map<std::string, const char*> topics{{ids::kRemReqListItems, "to do"},
                                                    {ids::kSystemCheckListbox, "report"},
                                                    {ids::kAvAsListbox, "product"},
                                                    {ids::kStatOutlinelistbox, "status"}};
    const auto topic = topics.find(list.GetAttribute(kId));
    list.VisitAll([&](const XmlNode& row) {
        // Lists with an unknown id are ignored, and so are nodes other than rows.
        if (topic == topics.end() || row.GetName() != kListrow) {
            return;
        }
        std::string line;
        row.VisitAll([&](const XmlNode& cell) { append(line, " | ", cell.GetAttribute(kLabel)); });
        // A title alone says nothing.
        if (line.find('|') != std::string::npos) {
            // The row's id becomes part of the key, so each row is compared with its own last text
            // and an update prints only the rows that changed.
            show(topic->second, line, row.GetAttribute(kId));
        }
    });
}

void Screen::showTile() {
    std::string line = "[" + m_state + "] " + attribute(ids::kSimpleStatus, kValue);
    // The meter must be stated as visible. A value other than kFalse leads to the second status
    // text instead.
    if (attribute(ids::kSimpleProgressMeter, kHidden) == kFalse) {
        append(line, ": ", attribute(ids::kSimpleProgressMeter, kProgressvalue) + "%");
    } else {
        append(line, ": ", attribute(ids::kSimpleSecondStatus, kValue));
    }
    if (attribute(ids::kQelGracePeriodTimer, kHidden) == kFalse) {
        append(line, ", ", attribute(ids::kQelGracePeriodTimer, kValue) + " s left");
    }
    show("tile", line);
}

void Screen::showWindow() {
    std::string line;
    append(line, ": ", attribute(ids::kRemReqActiveTitle, kValue));
    append(line, ": ", attribute(ids::kRemReqActiveDesc, kValue));
    // A closed window, or a description of a single space, is passed on as an empty text. That
    // prints nothing but replaces the remembered line, so the same text is printed again when the
    // window reopens.
    show("window", m_windowShown && attribute(ids::kRemReqActiveDesc, kValue) != " " ? line : "");
}

void Screen::showButtons() {
    std::string line;
    for (auto& [id, control] : m_controls) {
        if (isOffered(id)) {
            append(line, "  ", "[" + control.attributes[kLabel] + "] " + id);
        }
    }
    show("buttons", line);
}

// A button is offered if it has an event to send and is neither hidden nor disabled. Ids starting
// with "rem_" belong to the remediation window and also need that window to be open.
bool Screen::isOffered(const std::string& id) {
    const bool inWindow = id.starts_with("rem_");
    return !attribute(id, kOnPress).empty() && attribute(id, kHidden) != kTrue && attribute(id, kDisabled) != kTrue &&
           (m_windowShown || !inWindow);
}

std::optional<std::string> Screen::press(const std::string& id) {
    if (!isOffered(id)) {
        return std::nullopt;
    }
    if (!m_printRaw) {
        std::printf("%-8s %s\n", "> press", attribute(id, kLabel).c_str());
    }
    // Only a control with a stored checked value is toggled; for others the lookup yields an empty
    // string. This happens before the event is built, so an event that refers to this same
    // checkbox carries the new value.
    if (std::string& checked = m_controls[id].attributes[kChecked]; !checked.empty()) {
        checked = boolText(checked != kTrue);
    }
    XmlDoc event;
    XmlNode root = event.AddNode(kVtguiEvent).SetAttribute(kId, attribute(id, kOnPress));
    // Some buttons report a checkbox along with their own event. Its state is read from the stored
    // controls, where earlier presses have left it.
    if (const std::string other = attribute(id, kOnPressID); !other.empty()) {
        root.AppendChild("checkbox").SetAttribute(kId, other).SetAttribute(kChecked, attribute(other, kChecked));
    }
    return event.ToString();
}

void Screen::show(const char* topic, const std::string& text, const std::string& key) {
    // Remembers the last text for each topic and key, so repeated notices print no duplicates:
    // "A", "A", "B" prints "A" and "B", while "A", an empty text and "A" prints "A" twice.
    std::string& last = m_lastShown[topic + key];
    if (!m_printRaw && !text.empty() && text != last) {
        std::printf("%-8s %s\n", topic, text.c_str());
    }
    // Stored even when nothing was printed; the comparison above depends on it.
    last = text;
}
