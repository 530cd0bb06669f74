#pragma once

#include <string>

#include "qelshim/xmlui/xml_ui_ctrl.h"

// A "vtguiNotice" document: one change on the screen, from the plug-in to the host. Hosts rely on the
// order of elements and attributes, which is the order in which they were first set.
class XmlUINotice : public XmlDoc {
public:
    // A null tag or module is left out.
    XmlUINotice(UiNoticeType type, const char* tag, const char* module);
    explicit XmlUINotice(const char* xml);

    // A new last child of Root.
    XmlNode AddNode(const char* name) override;

    // Valid only with the right root element and a known type.
    bool Parse(const char* xml) override;

    bool IsValid() const { return m_valid; }
    UiNoticeType GetType() const { return m_type; }

    // What controls go under: the "popup" element of a popup notice that was built here, else the
    // "vtguiNotice" element.
    XmlNode Root() const { return m_root; }

    // An id stands for one control in a notice: one that exists is returned whatever its kind and
    // wherever it lies. A new one goes under the parent, or under Root.
    XmlUICtrl GetOrCreateControl(UiControlKind kind, const char* id);
    XmlUICtrl GetOrCreateControl(UiControlKind kind, const char* id, const XmlNode& parent);
    XmlUICtrl GetOrCreateControl(UiControlKind kind, const char* id, UiEventKind event, const char* eventId);
    XmlNode GetOrCreateNode(UiControlKind kind, const char* id);

    // XmlUICtrl::EnableEvent by id; "" when there is no such control.
    std::string EnableEvent(const char* id, UiEventKind event, const char* eventId);

    bool SetModule(const char* module);
    bool SetState(UiNoticeState state);
    // Null stands for the current local time.
    void SetTimestamp(const char* text);

    // Overwrites the texts of the elements at and below node that are marked "sensitive".
    static void MaskSensitive(const XmlNode& node);

private:
    XmlNode m_root;
    XmlUICtrlMap m_controls;
    UiNoticeType m_type = UiNoticeType::None;
    bool m_valid = false;
};
