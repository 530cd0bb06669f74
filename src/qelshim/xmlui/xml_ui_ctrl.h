#pragma once

#include <map>
#include <string>

#include "qelshim/xmlui/vocabulary.h"
#include "qelshim/xmlui/xml_doc.h"

// An element that stands for one control. Its kind is what the element's name says.
class XmlUICtrl : public XmlNode {
public:
    XmlUICtrl() = default;
    XmlUICtrl(const XmlNode& node) : XmlNode(node), m_kind(controlKindNamed(node.GetName())) {}

    UiControlKind GetKind() const { return m_kind; }
    void SetId(const char* id);

    // The name that the host reports back as the id of the event; "" while the event is not enabled.
    std::string GetEventHandler(UiEventKind event) const;

    // Makes the control raise the event and returns the handler name, which is "<id>_<event>" unless
    // the control already has one. With an eventId the host sends that control's state along.
    std::string EnableEvent(UiEventKind event, const char* eventId = nullptr);

    // Renames the handler of an event that is enabled.
    void SetEventHandler(UiEventKind event, const std::string& handler);

private:
    UiControlKind m_kind = UiControlKind::None;
};

// The controls of one document by their ids.
using XmlUICtrlMap = std::map<std::string, XmlUICtrl, std::less<>>;

// A null control when id is null or not in the map.
XmlUICtrl findControl(const XmlUICtrlMap& controls, const char* id);
