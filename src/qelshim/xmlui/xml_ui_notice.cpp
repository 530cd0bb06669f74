/*
 * Builds a notice for the host or reads one back, with a map from id to control beside the tree.
 * New elements go under m_root by default, which the building constructor moves down to the popup
 * element for a popup. GetOrCreateControl asks the map first, so one id keeps leading to the same
 * element. MaskSensitive uses none of this state and edits the tree it is given in place.
 */
#include "qelshim/xmlui/xml_ui_notice.h"

#include <ctime>
#include <utility>

#include "qelshim/xmlui/names.h"

namespace {

// The same length for every text, so the mask does not show how long the original was.
constexpr char kMask[] = "****";

// The element and the attribute of every text that the user may see.
constexpr std::pair<const char*, const char*> kSensitiveTexts[] = {
    {names::kLabel, names::kValue},
    {names::kLabel, names::kTooltip},
    {names::kLog, names::kMessagehistory},
    {names::kText, names::kValue},
};

bool readLocalTime(std::tm& local) {
#ifdef _WIN32
    // time_t has only 32 bits on the 32-bit target.
    const __time64_t now = _time64(nullptr);
    return _localtime64_s(&local, &now) == 0;
#else
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, &local) != nullptr;
#endif
}

// What "%c" gives in the "C" locale of Windows, spelled out because the host may have set another.
std::string currentTimeText() {
    std::tm local{};
    // Room for 17 characters and the NUL; strftime returns 0 if the result does not fit.
    char text[sizeof "12/18/26 21:30:55"];
    return readLocalTime(local) && std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local) != 0 ? text : "";
}

}  // namespace

// XmlDoc::AddNode is named explicitly because this class's own AddNode appends to m_root, which is
// still null here.
XmlUINotice::XmlUINotice(UiNoticeType type, const char* tag, const char* module)
    : m_root(XmlDoc::AddNode(names::kVtguiNotice)), m_type(type), m_valid(true) {
    m_root.SetAttribute(names::kModule, module).SetAttribute(names::kType, nameOf(type)).SetAttribute(names::kTag, tag);
    if (type == UiNoticeType::Popup) {
        // From here on m_root is the popup element, so the timestamp below and a later SetState go
        // there and not on the outer element.
        m_root = m_root.AppendChild(names::kPopup);
    }
    SetTimestamp(nullptr);
}

XmlUINotice::XmlUINotice(const char* xml) {
    XmlUINotice::Parse(xml);
}

XmlNode XmlUINotice::AddNode(const char* name) {
    return m_root.AppendChild(name);
}

bool XmlUINotice::Parse(const char* xml) {
    m_valid = false;
    m_controls.clear();
    m_root = XmlDoc::Parse(xml) ? FirstNode(names::kVtguiNotice) : XmlNode{};
    // A failed parse or a wrong root leaves m_root null, which reads as "" and so as None. The one
    // test below covers these cases and an unknown type.
    m_type = noticeTypeNamed(m_root.GetAttribute(names::kType));
    if (m_type == UiNoticeType::None) {
        return false;
    }
    // The parameter type converts each node to an XmlUICtrl, which reads the kind from the
    // element's name.
    m_root.VisitAll([this](const XmlUICtrl& control) {
        std::string id = control.GetAttribute(names::kId);
        if (control.GetKind() != UiControlKind::None && !id.empty()) {
            m_controls.insert_or_assign(std::move(id), control);
        }
    });
    m_valid = true;
    return true;
}

XmlUICtrl XmlUINotice::GetOrCreateControl(UiControlKind kind, const char* id) {
    return GetOrCreateControl(kind, id, m_root);
}

XmlUICtrl XmlUINotice::GetOrCreateControl(UiControlKind kind, const char* id, const XmlNode& parent) {
    XmlUICtrl control = findControl(m_controls, id);
    // A null id creates nothing and returns a null control.
    if (control.IsNull() && id != nullptr) {
        control = parent.AppendChild(nameOf(kind));
        control.SetId(id);
        // Replaces an entry as well: a null parent leaves a null handle under the id, and the next
        // call with that id tries again.
        m_controls.insert_or_assign(id, control);
    }
    return control;
}

XmlUICtrl XmlUINotice::GetOrCreateControl(UiControlKind kind, const char* id, UiEventKind event, const char* eventId) {
    XmlUICtrl control = GetOrCreateControl(kind, id);
    control.EnableEvent(event, eventId);
    return control;
}

XmlNode XmlUINotice::GetOrCreateNode(UiControlKind kind, const char* id) {
    return GetOrCreateControl(kind, id);
}

std::string XmlUINotice::EnableEvent(const char* id, UiEventKind event, const char* eventId) {
    // A copy of the handle, but it refers to the same element, so the change reaches the document.
    XmlUICtrl control = findControl(m_controls, id);
    return control.IsNull() ? "" : control.EnableEvent(event, eventId);
}

bool XmlUINotice::SetModule(const char* module) {
    m_root.SetAttribute(names::kModule, module);
    return true;
}

bool XmlUINotice::SetState(UiNoticeState state) {
    m_root.SetAttribute(names::kState, nameOf(state));
    return true;
}

void XmlUINotice::SetTimestamp(const char* text) {
    // The temporary string lives until the call ends, which is as long as TextRef needs it.
    m_root.SetAttribute(names::kTimestamp, text != nullptr ? text : currentTimeText());
}

void XmlUINotice::MaskSensitive(const XmlNode& node) {
    node.VisitAll([](XmlNode each) {
        // The mark is not inherited: a child of a marked element is masked only if it is marked
        // itself.
        if (each.GetAttribute(names::kSensitive) != names::kTrue) {
            return;
        }
        for (const auto& [element, attribute] : kSensitiveTexts) {
            if (each.GetName() == element) {
                // The loop goes on after a match, since one element name has two rows. An
                // attribute that the element did not have is added with the mask as its value.
                each.SetAttribute(attribute, kMask);
            }
        }
    });
}
