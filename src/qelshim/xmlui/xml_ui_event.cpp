/*
 * Reads an event from the host and indexes its elements by id, so that GetControl needs no walk
 * through the tree. Parse first resets the old state, then finds the root and its id, and fills
 * the map only if both are there.
 */
#include "qelshim/xmlui/xml_ui_event.h"

#include <utility>

#include "qelshim/xmlui/names.h"

XmlUIEvent::XmlUIEvent(const char* xml) {
    XmlUIEvent::Parse(xml);
}

bool XmlUIEvent::Parse(const char* xml) {
    m_valid = false;
    m_controls.clear();
    // Null text leaves the document's content in place, but the event still becomes invalid with a
    // null root.
    m_root = XmlDoc::Parse(xml) ? FirstNode(names::kVtguiEvent) : XmlNode{};
    m_id = m_root.GetAttribute(names::kId);
    if (m_id.empty()) {
        return false;
    }
    m_root.VisitAll([this](const XmlNode& node) {
        if (std::string id = node.GetAttribute(names::kId); !id.empty()) {
            // The root is visited first, so its own id is a key as well unless a later element has
            // the same one.
            m_controls.insert_or_assign(std::move(id), node);
        }
    });
    m_valid = true;
    return true;
}

XmlUICtrl XmlUIEvent::GetControl(const char* id) const {
    return findControl(m_controls, id);
}

std::string XmlUIEvent::GetComboValue(const XmlUICtrl& control) {
    if (control.GetKind() != UiControlKind::ComboBox) {
        return "";
    }
    if (std::string value = control.GetAttribute(names::kValue); !value.empty()) {
        return value;
    }
    XmlNode item = control.FirstChild(names::kComboitem);
    // The null test ends the loop when no item is selected; the null item then gives "" as its
    // label.
    while (!item.IsNull() && item.GetAttribute(names::kSelected) != names::kTrue) {
        item = item.NextSibling(names::kComboitem);
    }
    return item.GetAttribute(names::kLabel);
}
