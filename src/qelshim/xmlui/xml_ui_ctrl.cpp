/*
 * Keeps a control's id and event handlers as attributes of its element, so they are part of the
 * printed XML. EnableEvent creates the handler attribute, and SetEventHandler only changes one
 * that is there.
 */
#include "qelshim/xmlui/xml_ui_ctrl.h"

#include "qelshim/xmlui/names.h"

void XmlUICtrl::SetId(const char* id) {
    SetAttribute(names::kId, id);
}

std::string XmlUICtrl::GetEventHandler(UiEventKind event) const {
    return GetAttribute(nameOf(event));
}

std::string XmlUICtrl::EnableEvent(UiEventKind event, const char* eventId) {
    std::string handler = GetEventHandler(event);
    if (handler.empty()) {
        // Uses the id as it is now: a later SetId does not change the handler's name.
        handler = GetAttribute(names::kId) + '_' + nameOf(event);
    }
    SetAttribute(nameOf(event), handler);
    if (eventId != nullptr) {
        SetAttribute(idAttributeOf(event), eventId);
    } else {
        // The last call decides: one without an eventId removes what an earlier call set.
        RemoveAttribute(idAttributeOf(event));
    }
    return handler;
}

void XmlUICtrl::SetEventHandler(UiEventKind event, const std::string& handler) {
    if (!GetEventHandler(event).empty()) {
        SetAttribute(nameOf(event), handler);
    }
}

XmlUICtrl findControl(const XmlUICtrlMap& controls, const char* id) {
    const auto found = id != nullptr ? controls.find(id) : controls.end();
    return found != controls.end() ? found->second : XmlUICtrl{};
}
