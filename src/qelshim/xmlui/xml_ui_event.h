#pragma once

#include <string>

#include "qelshim/xmlui/xml_ui_ctrl.h"

// A "vtguiEvent" document: one act of the user, from the host to the plug-in.
class XmlUIEvent : public XmlDoc {
public:
    explicit XmlUIEvent(const char* xml);

    // Valid only with the right root element and an id on it.
    bool Parse(const char* xml) override;

    bool IsValid() const { return m_valid; }

    // The name of the handler that fired; "" for an event that is not valid.
    std::string GetId() const { return m_id; }

    XmlNode Root() const { return m_root; }

    // Any element with that id, the last one if there are several; else a null control.
    XmlUICtrl GetControl(const char* id) const;

    // The combobox's own value or else the label of its selected item; "" for any other control.
    static std::string GetComboValue(const XmlUICtrl& control);

private:
    XmlNode m_root;
    XmlUICtrlMap m_controls;
    std::string m_id;
    bool m_valid = false;
};
