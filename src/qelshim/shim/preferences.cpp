// The agent's preferences, as checkboxes.
#include "libcommon/rk_log.h"
#include "qelshim/shim/qelshim.h"

RK_LOG_SOURCE("qelshim");

namespace {

// Group name passed to registerEvent for every checkbox press.
constexpr char kPreferencesGroup[] = "tag_prefs";

}  // namespace

int32_t CQelApiShim::PreferencesNotification(const PreferenceListMsg* list) {
    const Guard guard{m_lock, Callback};
    // A guard that tests false means the shim is stopped, so the list is not read and the caller
    // still gets success.
    if (!guard) {
        return kResultOk;
    }
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    // This node must be in the notice before the loop, because constructPreferencesXml finds it by
    // name and can add no row without it.
    notice.AddNode(names::kPreferences);
    for (const PreferenceItem& item : list->PreferenceVector) {
        constructPreferencesXml(notice, &item);
    }
    sendXmlNotice(notice);
    return kResultOk;
}

void CQelApiShim::constructPreferencesXml(XmlUINotice& notice, const PreferenceItem* item) {
    const XmlNode row = notice.Root().FirstChild(names::kPreferences).AppendChild(names::kRow);
    if (row.IsNull()) {
        RK_LOG(RK_ERROR, "Cannot construct preferences");
        return;
    }
    if (PreferenceType{item->Type} != PreferenceType::CheckBox) {
        RK_LOG(RK_WARN, "Unexpected preference type received: %d", item->Type);
        return;
    }
    XmlUICtrl checkbox = notice.GetOrCreateControl(UiControlKind::CheckBox, item->ID.c_str(), row);
    // Any non-zero number counts as set: Checked 1 with Disabled 0 gives a ticked checkbox that
    // can be changed.
    checkbox.SetAttribute(names::kLabel, item->Text)
        .SetAttribute(names::kChecked, boolText(item->Checked != 0))
        .SetAttribute(names::kDisabled, boolText(item->Disabled != 0));
    // The item's ID names both the control and its event, and it is an id that
    // sendPreferenceAction sends back to the agent.
    registerEvent(checkbox, UiEventKind::OnPress, UiEventCode::Preference, kPreferencesGroup, item->ID.c_str());
}

// One event can carry several controls, and each one with an id becomes a preference message of
// its own. A control without an id is logged and skipped, and the loop goes on to the next.
void CQelApiShim::sendPreferenceAction(const XmlUIEvent* event) {
    for (XmlNode control = event->Root().FirstChild(nullptr); !control.IsNull();
         control = control.NextSibling(nullptr)) {
        const std::string id = control.GetAttribute(names::kId);
        if (id.empty()) {
            RK_LOG(RK_ERROR, "Unexpected missing id for preference event");
        } else if (m_pQelApi != nullptr) {
            // Only text equal to names::kTrue is sent as checked; any other text is sent as
            // unchecked.
            sendPreference(id.c_str(), control.GetAttribute(names::kChecked) == names::kTrue);
        }
    }
}
