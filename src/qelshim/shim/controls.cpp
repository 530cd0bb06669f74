/*
 * Writes single controls, popup texts and list headers into a notice that the caller owns and
 * sends; nothing is sent from here. The setters fetch a control by its id, creating it at need,
 * and then set its attributes, so several calls can build up one notice. Most share setState for
 * visibility and availability.
 */
#include "qelshim/shim/controls.h"

#include "veltrapass/plugin.h"

namespace {

// Writes both attributes on each call, "false" included, so that a later notice can show or enable
// a control again.
void setState(XmlNode& control, Visibility visibility, Availability availability) {
    control.SetAttribute(names::kHidden, boolText(visibility == kHidden))
        .SetAttribute(names::kDisabled, boolText(availability == kDisabled));
}

// Pads but never cuts: 7 gives "07" and 123 stays "123". The caller has already ruled out negative
// numbers.
std::string atLeastTwoDigits(int64_t number) {
    const std::string digits = std::to_string(number);
    return digits.size() < 2 ? '0' + digits : digits;
}

}  // namespace

XmlUINotice newNotice(UiNoticeType type, const char* tag) {
    return {type, tag, kModuleId};
}

XmlUICtrl setButtonControl(XmlUINotice& notice, const char* id, TextRef text, Visibility visibility,
                           Availability availability) {
    // Without a text the notice stays untouched and the caller gets an empty control.
    if (!text) {
        return {};
    }
    XmlUICtrl button = notice.GetOrCreateControl(UiControlKind::Button, id);
    button.SetAttribute(names::kLabel, text).SetAttribute(names::kTooltip, text);
    setState(button, visibility, availability);
    return button;
}

void setLabelControl(XmlUINotice& notice, const char* id, TextRef value, Visibility visibility,
                     Availability availability, TextRef color) {
    setTooltipLabelControl(notice, id, value, nullptr, visibility, availability, color);
}

void setTooltipLabelControl(XmlUINotice& notice, const char* id, TextRef value, TextRef tooltip, Visibility visibility,
                            Availability availability, TextRef color) {
    // The tooltip is not checked, since setLabelControl passes none and its label must still be
    // written.
    if (!value || !color) {
        return;
    }
    XmlUICtrl label = notice.GetOrCreateControl(UiControlKind::Label, id);
    label.SetAttribute(names::kValue, value).SetAttribute(names::kTooltip, tooltip).SetAttribute(names::kColor, color);
    setState(label, visibility, availability);
}

void setHistoryLabelControl(XmlUINotice& notice, const char* id, const std::string& text, Visibility visibility,
                            Availability availability, TextRef color) {
    setTooltipLabelControl(notice, id, text, text, visibility, availability, color);
    notice.AddNode(names::kLog).SetAttribute(names::kMessagehistory, text);
}

void setTimerControl(XmlUINotice& notice, const char* id, TextRef seconds, Visibility visibility,
                     Availability availability) {
    if (seconds) {
        XmlUICtrl timer = notice.GetOrCreateControl(UiControlKind::Timer, id);
        setState(timer.SetAttribute(names::kValue, seconds), visibility, availability);
    }
}

void setTrayStateControl(XmlUINotice& notice, TextRef value) {
    if (value) {
        notice.GetOrCreateControl(UiControlKind::TrayState, ids::kTrayStateString).SetAttribute(names::kValue, value);
    }
}

// Both numbers are written as given, without clamping value to upper. A meter gets no disabled
// attribute, which is why setState is not used.
void setProgressMeterControl(XmlUINotice& notice, const char* id, int32_t value, int32_t upper, Visibility visibility) {
    notice.GetOrCreateControl(UiControlKind::ProgressMeter, id)
        .SetAttribute(names::kProgressvalue, std::to_string(value))
        .SetAttribute(names::kProgressupper, std::to_string(upper))
        .SetAttribute(names::kHidden, boolText(visibility == kHidden));
}

void setMessagePopup(XmlUINotice& notice, PopupStyle style, TextRef title, TextRef body) {
    // The id of the popup is the number of its style as text, so a Warning gets "3".
    notice.Root().SetAttribute(names::kId, std::to_string(numberOf(style)));
    notice.AddNode(names::kTitle).SetAttribute(names::kValue, title);
    notice.AddNode(names::kText).SetAttribute(names::kValue, body);
}

XmlUICtrl setListControl(XmlUINotice& notice, UiControlKind kind, const char* id, ListContent content) {
    XmlUICtrl list = notice.GetOrCreateControl(kind, id);
    // Marks how the rows are to be read; the caller adds the rows to the returned list.
    list.SetAttribute(names::kUpdaterows, boolText(content == kChangedRows));
    return list;
}

void appendLabelled(const XmlNode& parent, const char* element, TextRef label) {
    parent.AppendChild(element).SetAttribute(names::kLabel, label);
}

std::string formatSeconds(int64_t seconds) {
    constexpr int64_t kMinute = 60;
    constexpr int64_t kHour = 60 * kMinute;
    if (seconds < 0) {
        return "";
    }
    // For 45296 the hours are 12, the remaining 2096 seconds hold 34 minutes, and 56 seconds are
    // left: "12:34:56". Hours do not wrap into days, so 360000 gives "100:00:00".
    return atLeastTwoDigits(seconds / kHour) + ':' + atLeastTwoDigits(seconds % kHour / kMinute) + ':' +
           atLeastTwoDigits(seconds % kMinute);
}
